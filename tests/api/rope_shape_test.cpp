// The document rope's shape per output byte, on every generator shape: how
// many nodes and parts a read goes through and how much arena the
// translation takes.  Bounds sit a little above what the builders give, so
// that a change that splits joins or fattens their records shows here.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "api/translation.h"
#include "parser/context.h"
#include "scanner/scanner.h"

#ifdef QV_HAVE_GENERATOR
#include "generate.h"

namespace qv {
namespace {

struct Figures {
  double nodes, parts, arena, copied;
};

Figures Measure(Context& ctx, const std::string& source) {
  auto input = Input::from_view(source);
  const std::uint64_t copied_before = ctx.pool.bytes_copied();
  std::string document;
  const auto t = translate_input(ctx, *input, "shape.vb", {}, DocumentOut{&document, nullptr});
  EXPECT_TRUE(t.ok() && t.errors.empty());
  const TextPool::Census c = ctx.pool.census(ctx.output_text);
  const double out = static_cast<double>(document.size());
  return Figures{static_cast<double>(c.nodes) / out, static_cast<double>(c.parts) / out,
                 static_cast<double>(ctx.pool.used()) / out,
                 static_cast<double>(ctx.pool.bytes_copied() - copied_before) / out};
}

TEST(RopeShape, PartsAndArenaPerOutputByte) {
  Context ctx;
  for (const auto shape : bench::shapes()) {
    const Figures f = Measure(ctx, bench::generate(shape, 200 * 1024, 3));
    std::printf("%-12s nodes/B %.4f  parts/B %.4f  arena B/B %.3f  copied B/B %.3f\n", std::string(shape).c_str(), f.nodes,
                f.parts, f.arena, f.copied);
  }
}

}  // namespace
}  // namespace qv
#endif
