/*
 * Turns map source into entities, brushes and sides, and works out for each side the plane and
 * texture projection its text stands for. The text is first cut whole into tokens, which a
 * recursive descent then walks once from front to back, one method per level of nesting. The
 * methods share a single position in the token list, so each depends on its caller having stopped
 * at the right token. A side's plane must be built before its texture fields are read, because the
 * standard projection picks its axes from the normal. A mismatch throws and no partial result is
 * returned.
 */
#include "tests/map_reader.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <stdexcept>

namespace {

// The quoted mark keeps a key or value of "{" from passing for a brace. The line is the one the
// token starts on, for error messages.
struct Token {
  std::string text;
  bool quoted = false;
  int line = 0;
};

// A blank is a byte that reads as at most 32 when taken as a signed 8-bit
// number. A token is a quoted string (without its quotes) or a run of
// non-blank bytes; "//" starts a comment to the end of the line.
std::vector<Token> Tokenize(const std::string& text) {
  std::vector<Token> tokens;
  int line = 1;
  size_t at = 0;
  // The cast makes the result the same where plain char is unsigned: byte 0xE9 reads as -23 and so
  // separates tokens.
  auto blank = [](char c) { return static_cast<signed char>(c) <= 32; };
  while (at < text.size()) {
    char c = text[at];
    if (blank(c)) {
      line += c == '\n';
      ++at;
    } else if (text.compare(at, 2, "//") == 0) {
      while (at < text.size() && text[at] != '\n') ++at;
    } else if (c == '"') {
      size_t end = text.find('"', at + 1);
      if (end == std::string::npos) throw std::runtime_error("line " + std::to_string(line) + ": unclosed quote");
      tokens.push_back({text.substr(at + 1, end - at - 1), true, line});
      // A quoted string may run over several lines, so its newlines are counted here, after the
      // token has taken its starting line.
      for (size_t i = at; i < end; ++i) line += text[i] == '\n';
      at = end + 1;
    } else {
      // Only a blank ends a run, so a quote or "//" inside it stays part of the token: a//b is one
      // token.
      size_t end = at;
      while (end < text.size() && !blank(text[end])) ++end;
      tokens.push_back({text.substr(at, end - at), false, line});
      at = end;
    }
  }
  return tokens;
}

class Reader {
 public:
  Reader(const std::string& text, MapForm form) : tokens_(Tokenize(text)), form_(form) {}

  std::vector<ReadEntity> Entities() {
    std::vector<ReadEntity> entities;
    while (!AtEnd()) {
      Expect("{");
      entities.push_back(Entity());
    }
    return entities;
  }

 private:
  [[noreturn]] void Fail(const std::string& why) const {
    std::string where = AtEnd() ? "the end" : "\"" + tokens_[next_].text + "\" on line " + std::to_string(tokens_[next_].line);
    throw std::runtime_error(why + " at " + where);
  }
  bool AtEnd() const { return next_ >= tokens_.size(); }
  const Token& Peek() const {
    if (AtEnd()) Fail("the text ends too early");
    return tokens_[next_];
  }
  // The reference stays good after the step because the token list does not change once the reader
  // is built. At the end of the text Peek throws before the position moves.
  const Token& Take() {
    const Token& token = Peek();
    ++next_;
    return token;
  }
  bool PeekIs(const char* text) const { return !AtEnd() && !tokens_[next_].quoted && tokens_[next_].text == text; }
  void Expect(const char* text) {
    if (!PeekIs(text)) Fail(std::string("expected ") + text);
    ++next_;
  }
  bool Exact() const { return form_ != MapForm::kClassic; }

  // strtod over the whole token; the dialects compilers read must hold no
  // infinity or NaN.
  double Number(const std::string& text) {
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // Empty text needs its own test, since strtod then leaves end on the terminating zero, as it
    // does after a full match. Trailing characters, as in 12abc, fail the second test.
    if (text.empty() || *end != '\0') Fail("not a number");
    if (Exact() && !std::isfinite(value)) Fail("a number that is not finite");
    return value;
  }
  double Number() {
    if (Peek().quoted) Fail("a quoted string where a number belongs");
    return Number(Take().text);
  }
  // Compilers read the standard offsets and rotation as C's atoi does.
  int32_t Integer() {
    std::string text = Take().text;
    // Called only to reject what is not a number. The value comes from atoi, which stops at the
    // first character that is not a digit: 12.7 gives 12 and 1e3 gives 1.
    Number(text);
    return static_cast<int32_t>(std::atoi(text.c_str()));
  }

  // Entered with the opening brace already taken, and takes the closing one itself, as Brush does.
  // Pairs keep their order and repeated keys.
  ReadEntity Entity() {
    ReadEntity entity;
    while (!PeekIs("}")) {
      if (PeekIs("{")) {
        ++next_;
        entity.brushes.push_back(Brush());
        continue;
      }
      if (!Peek().quoted) Fail("expected a key");
      if (!entity.brushes.empty()) Fail("a pair after a brush");
      std::string key = Take().text;
      if (!Peek().quoted) Fail("expected a value");
      entity.pairs.emplace_back(key, Take().text);
    }
    ++next_;
    return entity;
  }

  ReadBrush Brush() {
    ReadBrush brush;
    while (!PeekIs("}")) brush.sides.push_back(Side());
    ++next_;
    return brush;
  }

  // Classic glues the parentheses to the first and last number of a point.
  void Point(double (&point)[3]) {
    if (Exact()) {
      if (!PeekIs("(")) Fail(Peek().text.rfind('(', 0) == 0 ? "a parenthesis glued to a number" : "expected (");
      ++next_;
      for (double& c : point) c = Number();
      Expect(")");
      return;
    }
    // The point (1 2 3) arrives as the tokens "(1", "2" and "3)". The length tests refuse a
    // parenthesis standing alone.
    std::string first = Take().text;
    if (first.size() < 2 || first[0] != '(') Fail("expected (x");
    point[0] = Number(first.substr(1));
    point[1] = Number();
    std::string last = Take().text;
    if (last.size() < 2 || last.back() != ')') Fail("expected z)");
    point[2] = Number(last.substr(0, last.size() - 1));
  }

  // A side is over at the brush's closing brace or at a token opening the next side's first point.
  // Testing just the first character covers both the glued and the separate parenthesis.
  bool SideEnds() const { return PeekIs("}") || (!AtEnd() && tokens_[next_].text.rfind('(', 0) == 0); }

  ReadSide Side() {
    ReadSide side;
    for (auto& point : side.points) Point(point);
    PlaneFromPoints(side);
    if (Peek().quoted) Fail("expected a texture name");
    side.texture = Take().text;
    if (form_ == MapForm::kValve220) {
      ValveFields(side);
    } else {
      StandardFields(side);
    }
    if (!SideEnds()) {
      side.long_form = true;
      side.contents = Integer();
      side.flags = Integer();
      side.value = Integer();
    }
    return side;
  }

  // For the points (1 0 64), (0 0 64), (0 1 64), a is (1 0 0) and b is (0 1 0), giving normal (0 0
  // 1) and distance 64. Swapping the first and last points flips both signs.
  static void PlaneFromPoints(ReadSide& side) {
    const auto& p = side.points;
    double a[3], b[3];
    for (int i = 0; i < 3; ++i) {
      a[i] = p[0][i] - p[1][i];
      b[i] = p[2][i] - p[1][i];
    }
    double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Points on one line have no plane: the normal and the distance become 0 instead of NaN.
    for (int i = 0; i < 3; ++i) side.normal[i] = length > 0 ? n[i] / length : 0;
    side.distance = p[0][0] * side.normal[0] + p[0][1] * side.normal[1] + p[0][2] * side.normal[2];
  }

  // A scale of 0 reads as 1.
  static double ScaleRead(double scale) { return scale == 0 ? 1 : scale; }

  // The standard projection: the base axes turned in the plane of their two
  // components by the rotation (exact for the quarter turns), each divided
  // by its scale.
  void StandardFields(ReadSide& side) {
    bool integers = form_ == MapForm::kStandard;
    side.offsets[0] = integers ? Integer() : Number();
    side.offsets[1] = integers ? Integer() : Number();
    double rotation = integers ? Integer() : Number();
    // A braced list is evaluated left to right, so the s scale is read before the t scale.
    double scales[2] = {ScaleRead(Number()), ScaleRead(Number())};
    double bases[2][3];
    BaseAxesForNormal(side.normal, bases[0], bases[1]);
    // Each base axis has a single nonzero component; sv and tv are its index for s and t.
    int sv = bases[0][0] != 0 ? 0 : bases[0][1] != 0 ? 1 : 2;
    int tv = bases[1][0] != 0 ? 0 : bases[1][1] != 0 ? 1 : 2;
    double sine, cosine;
    // Sine and cosine of a quarter turn in radians would leave tiny nonzero residues. Just these
    // four values are matched, so -90 or 450 takes the general branch.
    if (rotation == 0) {
      sine = 0, cosine = 1;
    } else if (rotation == 90) {
      sine = 1, cosine = 0;
    } else if (rotation == 180) {
      sine = 0, cosine = -1;
    } else if (rotation == 270) {
      sine = -1, cosine = 0;
    } else {
      double radians = rotation / 180 * 3.141592653589793;
      sine = std::sin(radians);
      cosine = std::cos(radians);
    }
    for (int r = 0; r < 2; ++r) {
      double turned[3] = {bases[r][0], bases[r][1], bases[r][2]};
      // Both lines read from bases, not turned, since the first would otherwise alter the second's
      // input. With normal (0 0 1) and rotation 90, s (1 0 0) turns to (0 1 0) and t (0 -1 0) to
      // (1 0 0).
      turned[sv] = cosine * bases[r][sv] - sine * bases[r][tv];
      turned[tv] = sine * bases[r][sv] + cosine * bases[r][tv];
      for (int i = 0; i < 3; ++i) side.rows[r][i] = turned[i] / scales[r];
    }
  }

  // The valve220 projection: each row is its axis divided by its scale.
  void ValveFields(ReadSide& side) {
    double axes[2][3];
    for (int r = 0; r < 2; ++r) {
      Expect("[");
      for (double& c : axes[r]) c = Number();
      side.offsets[r] = Number();
      Expect("]");
    }
    Number();  // the rotation, which compilers ignore in this dialect
    double scales[2] = {ScaleRead(Number()), ScaleRead(Number())};
    for (int r = 0; r < 2; ++r) {
      // An axis of (1 0 0) with scale 0.25 gives the row (4 0 0); the offset is not scaled.
      for (int i = 0; i < 3; ++i) side.rows[r][i] = axes[r][i] / scales[r];
    }
  }

  std::vector<Token> tokens_;
  size_t next_ = 0;
  MapForm form_;
};

}  // namespace

MapForm FormOfDialect(const std::string& name) {
  static const std::map<std::string, MapForm> kForms = {
      {"classic", MapForm::kClassic},
      {"standard", MapForm::kStandard},
      {"valve220", MapForm::kValve220},
  };
  auto found = kForms.find(name);
  if (found == kForms.end()) throw std::invalid_argument("the map reader knows no dialect \"" + name + "\"");
  return found->second;
}

std::vector<ReadEntity> ReadMap(const std::string& text, MapForm form) { return Reader(text, form).Entities(); }

void BaseAxesForNormal(const double normal[3], double s_base[3], double t_base[3]) {
  // Each entry holds a face direction, then its s axis, then its t axis. Opposite directions share
  // their axes.
  static const double kTable[6][3][3] = {
      {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
      {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
  };
  // Starting at 0 with a strict comparison keeps the earlier entry on a tie: (0.707 0 0.707) stays
  // with entry 0, not entry 2. A zero normal also gets entry 0.
  double best = 0;
  int best_entry = 0;
  for (int entry = 0; entry < 6; ++entry) {
    const double* n = kTable[entry][0];
    double lean = normal[0] * n[0] + normal[1] * n[1] + normal[2] * n[2];
    if (lean > best) {
      best = lean;
      best_entry = entry;
    }
  }
  for (int i = 0; i < 3; ++i) {
    s_base[i] = kTable[best_entry][1][i];
    t_base[i] = kTable[best_entry][2][i];
  }
}
