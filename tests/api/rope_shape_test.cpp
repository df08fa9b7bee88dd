// The document rope's shape per output byte, on every generator shape: how
// many nodes and parts a read goes through and how much arena the
// translation takes.  Bounds sit a little above what the builders give, so
// that a change that splits joins or fattens their records shows here.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "api/translation.h"
#include "parser/context.h"
#include "scanner/scanner.h"

#ifdef QV_HAVE_GENERATOR
#include "generate.h"

namespace qv {
namespace {

struct Figures {
  double nodes, parts, swept, arena, copied;
};

Figures Measure(Context& ctx, const std::string& source) {
  auto input = Input::from_view(source);
  const std::uint64_t copied_before = ctx.pool.bytes_copied();
  std::string document;
  const auto t = translate_input(ctx, *input, "shape.vb", {}, DocumentOut{&document, nullptr});
  EXPECT_TRUE(t.ok() && t.errors.empty());
  const TextPool::Census c = ctx.pool.census(ctx.output_text);
  const double out = static_cast<double>(document.size());
  return Figures{static_cast<double>(c.nodes) / out, static_cast<double>(c.parts) / out, static_cast<double>(c.swept) / out,
                 static_cast<double>(ctx.pool.used()) / out,
                 static_cast<double>(ctx.pool.bytes_copied() - copied_before) / out};
}

TEST(RopeShape, PartsAndArenaPerOutputByte) {
  // Before the compact and shaped joins: parts/B 0.084 to 0.123, arena B/B
  // 1.87 to 3.56 (realistic 0.102 and 2.09); before the 16-byte headers and
  // the shapes coded in them, arena B/B 1.25 realistic and 2.50 comments.
  struct Bound {
    std::string_view shape;
    double parts, arena;
  };
  const Bound bounds[] = {
      {"fields", 0.064, 1.47},     {"statements", 0.040, 0.83}, {"comments", 0.050, 2.15},
      {"nested", 0.057, 1.02},     {"expression", 0.038, 0.95}, {"realistic", 0.048, 0.93},
  };
  Context ctx;
  for (const auto shape : bench::shapes()) {
    SCOPED_TRACE(std::string(shape));
    const Figures f = Measure(ctx, bench::generate(shape, 200 * 1024, 3));
    std::printf("%-12s nodes/B %.4f  parts/B %.4f  swept/B %.4f  arena B/B %.3f  copied B/B %.3f\n",
                std::string(shape).c_str(), f.nodes, f.parts, f.swept, f.arena, f.copied);
    for (const Bound& b : bounds) {
      if (b.shape != shape) continue;
      EXPECT_LE(f.parts, b.parts);
      EXPECT_LE(f.arena, b.arena);
    }
  }
}

}  // namespace
}  // namespace qv
#endif
