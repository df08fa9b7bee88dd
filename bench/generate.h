// Synthetic Visual Basic inputs of a chosen shape and size, for the
// benchmark and for tests that need large or many inputs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qv::bench {

// fields: one class of N fields; statements: one Sub of N statements;
// comments: N comment lines; nested: If blocks nested as deep as the parser
// allows, again and again; expression: one expression of N terms;
// realistic: N copies of a class module with properties, events, loops,
// Select, Try and generics.
const std::vector<std::string_view>& shapes();

// About size bytes of the shape (never less than one unit of it); empty for
// an unknown shape.  seed varies names and literals, so that files of a
// batch differ.
std::string generate(std::string_view shape, std::size_t size, unsigned seed = 0);

}  // namespace qv::bench
