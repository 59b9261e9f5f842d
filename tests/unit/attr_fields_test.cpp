// Custom fields and levels: their parse and the exact tokens they print as.
#include <gtest/gtest.h>

#include "attr_test_util.h"

namespace vexil::attr::test {
namespace {

// The printed `fields(...)` of an argument list, or the parse error.
std::string printed_fields(std::string_view args) {
    // A lexer failure gets its own `lex error:` prefix, so it can't pass for one of the parse
    // errors the tables expect. Each early return guards the dereference that follows: `*parsed`
    // needs a successful parse, and `to_tokens` a `fields` that is present.
    Lexed lexed(args);
    if (!lexed.ok) return "lex error: " + lexed.lex_error;
    Result<InstrumentArgs> parsed = parse_instrument_args(lexed.tokens);
    if (!parsed.ok()) return "error: " + std::string(parsed.error().first_text()) + " | " + lexed.at(parsed.error().first_span());
    // Absent and empty differ: without a `fields` argument this gives `no fields`, while
    // `fields()` is present but has no entries and prints as an empty string.
    if (!parsed->fields) return "no fields";
    return std::string(to_string(parsed->fields->to_tokens()));
}

// The same with every token's span.
std::string located_fields(std::string_view args) {
    Lexed lexed(args);
    if (!lexed.ok) return "lex error: " + lexed.lex_error;
    Result<InstrumentArgs> parsed = parse_instrument_args(lexed.tokens);
    if (!parsed.ok()) return "error: " + std::string(parsed.error().first_text());
    if (!parsed->fields) return "no fields";
    return located(parsed->fields->to_tokens(), lexed);
}

struct Case {
    const char* args;
    const char* expected;
};

// A bare name gets `= :: vexil :: field :: Empty`, but a name with `?` or `%` and no value prints
// without one. With a value, the sigil moves onto it, so `?a = b` prints `a = ? b`; when both
// sides carry one, the value's wins, so `%a = ?b` prints `a = ? b`. Commas inside groups don't
// split fields.
TEST(Fields, PrintForms) {
    const Case cases[] = {
        {"fields(pending)", "pending = :: vexil :: field :: Empty"},
        {"fields(?request)", "? request"},
        {"fields(%peer)", "% peer"},
        {"fields(user.id = id)", "user . id = id"},
        {"fields(a = ?b)", "a = ? b"},
        {"fields(a = %b)", "a = % b"},
        {"fields(?a = b)", "a = ? b"},
        {"fields(?a = %b)", "a = % b"},
        {"fields(%a = ?b)", "a = ? b"},
        {"fields({ KEY } = 1)", "{ KEY } = 1"},
        {"fields(self.id = 1, type = 2)", "self . id = 1 , type = 2"},
        {"fields()", ""},
        {"fields(a, b,)", "a = :: vexil :: field :: Empty , b = :: vexil :: field :: Empty ,"},
        {"fields(self.conn.peer, ?x.y)", "self . conn . peer = :: vexil :: field :: Empty , ? x . y"},
        {"fields(n = f(1, 2), m = [a, b])", "n = f ( 1 , 2 ) , m = [ a , b ]"},
        {"fields(s = S { a: 1 })", "s = S { a : 1 }"},
        {"fields(a = 1 + 2 * 3, b = if x { 1 } else { 2 })", "a = 1 + 2 * 3 , b = if x { 1 } else { 2 }"},
    };
    for (const Case& c : cases) EXPECT_EQ(printed_fields(c.args), c.expected) << "arguments: " << c.args;
}

// When tokens run out inside a group, the error points at the closing delimiter: `fields(a.)`
// reports the missing identifier at `)`, column 10. A wrong token is reported at its own position,
// as `b` at column 10 in `fields(a b)`.
TEST(Fields, Errors) {
    const Case cases[] = {
        {"fields(a b)", "error: expected `,` | b@10"},
        {"fields(\"a\" = 1)", "error: expected identifier | \"a\"@8"},
        {"fields(a.)", "error: unexpected end of input, expected identifier | )@10"},
        {"fields(a.\"b\")", "error: expected identifier | \"b\"@10"},
        {"fields(?%a)", "error: expected identifier | %@9"},
        {"fields(= 1)", "error: expected identifier | =@8"},
        {"fields[a]", "error: expected parentheses | [@7"},
        {"fields = a", "error: expected parentheses | =@8"},
        {"fields({ KEY extra } = 1)", "error: unexpected token, expected `}` | extra@14"},
        {"fields({ KEY } = 1 2)", "error: expected `,` | 2@20"},
        {"fields(a = )", "error: unexpected end of input, expected expression | )@12"},
        {"fields({ } = 1)", "error: unexpected end of input, expected expression | }@10"},
    };
    for (const Case& c : cases) EXPECT_EQ(printed_fields(c.args), c.expected) << "arguments: " << c.args;
}

TEST(Fields, Structure) {
    Lexed lexed("fields(self.conn.peer = 1, { KEY }, x)");
    Result<InstrumentArgs> args = parse_instrument_args(lexed.tokens);
    // This has to be an ASSERT, since the lines below dereference the result and index into its
    // entries.
    ASSERT_TRUE(args.ok()) << args.error().first_text();
    ASSERT_TRUE(args->fields);
    const Fields& fields = *args->fields;
    ASSERT_EQ(fields.size(), 3u);

    const FieldName& dotted = fields.entries[0].field.name;
    ASSERT_TRUE(dotted.is_dotted());
    ASSERT_EQ(dotted.idents().size(), 3u);
    EXPECT_EQ(dotted.idents()[0].text(), "self");
    EXPECT_EQ(dotted.idents()[2].text(), "peer");
    // The dots are stored apart from the identifiers, one fewer than those: three names, two dots.
    EXPECT_EQ(dotted.dots().size(), 2u);
    EXPECT_TRUE(fields.entries[0].field.value);
    EXPECT_EQ(fields.entries[0].field.kind, FieldKind::Value);
    ASSERT_TRUE(fields.entries[0].comma);
    EXPECT_EQ(lexed.at(fields.entries[0].comma->span()), ",@26");

    const FieldName& braced = fields.entries[1].field.name;
    ASSERT_TRUE(braced.is_braced());
    ASSERT_NE(braced.braced(), nullptr);
    // The braced name holds only what stands between the braces; printing puts the braces back.
    EXPECT_EQ(to_string(to_tokens(*braced.braced())), "KEY");
    // A name without `=` leaves the value unset in the parsed form; the `Empty` path appears only
    // when printing.
    EXPECT_FALSE(fields.entries[1].field.value);

    // A comma belongs to the entry before it, so the last entry has none unless the list ends in a
    // trailing comma.
    EXPECT_FALSE(fields.entries[2].comma);
}

TEST(Fields, PrintedSpans) {
    // The user's tokens keep their spans; the tokens printing adds take the call site.
    EXPECT_EQ(located_fields("fields(a, ?b)"),
              "a@8 =@call-site :~@call-site :@call-site vexil@call-site :~@call-site :@call-site field@call-site "
              ":~@call-site :@call-site Empty@call-site ,@9 ?@call-site b@12");
    // The `=` at column 12 and the `%` at column 14 are in the text, yet they print at the call
    // site, because printing makes them anew. The name, its dot and the value keep their columns.
    EXPECT_EQ(located_fields("fields(x.y = %v)"), "x@8 .@9 y@10 =@call-site %@call-site v@15");
    EXPECT_EQ(located_fields("fields({ K } = 1,)"), "{@call-site K@10 }@call-site =@call-site 1@16 ,@17");
}

TEST(FieldKind, Prints) {
    // `located` needs a `Lexed` to look up columns; the text can be empty because these tokens all
    // sit at the call site.
    Lexed none("");
    TokenStreamBuilder out;
    print(FieldKind::Debug, out);
    print(FieldKind::Value, out);
    print(FieldKind::Display, out);
    // Three kinds are printed but two tokens come out: `Value` adds nothing.
    EXPECT_EQ(located(out.finish(), none), "?@call-site %@call-site");
}

// The printed level of `level = ...`, with spans.
std::string printed_level(std::string_view args) {
    Lexed lexed(args);
    if (!lexed.ok) return "lex error: " + lexed.lex_error;
    Result<InstrumentArgs> parsed = parse_instrument_args(lexed.tokens);
    if (!parsed.ok()) return "error: " + std::string(parsed.error().first_text());
    // Asking `level()` rather than reading `level_arg` brings in the default, so empty arguments
    // print `INFO`.
    return located(parsed->level().to_tokens(), lexed);
}

TEST(Level, PrintForms) {
    // The path before the level name is the same for numbers, names and the default, and lies
    // wholly at the call site: `level = 1` doesn't pass on the column of the `1`.
    const std::string fixed = ":~@call-site :@call-site vexil@call-site :~@call-site :@call-site Level@call-site "
                              ":~@call-site :@call-site ";
    const Case cases[] = {
        {"level = 1", "TRACE@call-site"},
        {"level = \"debug\"", "DEBUG@call-site"},
        {"level = 3", "INFO@call-site"},
        {"", "INFO@call-site"},
        {"level = \"Warn\"", "WARN@call-site"},
        {"level = 5", "ERROR@call-site"},
    };
    for (const Case& c : cases) EXPECT_EQ(printed_level(c.args), fixed + c.expected) << "arguments: " << c.args;
    Level error = Level::Error;
    EXPECT_EQ(to_string(error.to_tokens()), ":: vexil :: Level :: ERROR");
}

TEST(Level, PathsPrintAsWritten) {
    EXPECT_EQ(printed_level("level = Level::WARN"), "Level@9 :~@14 :@15 WARN@16");
    // A path isn't checked against the known levels, and it ends at the comma, leaving `err` to be
    // parsed as the next argument.
    EXPECT_EQ(printed_level("level = my_levels::NOISY, err"), "my_levels@9 :~@18 :@19 NOISY@20");
    EXPECT_EQ(printed_level("level = NOISY"), "NOISY@9");
    EXPECT_EQ(outcome("level = Level::WARN"), "level=path(Level :: WARN)");
    EXPECT_EQ(outcome("ret(Display, level = Level::TRACE)"), "ret(level=path(Level :: TRACE),Display)");
}

TEST(EventArgs, LevelFallsBackToTheDefaultGiven) {
    EventArgs plain;
    EXPECT_EQ(plain.level(Level::Error).kind(), Level::Error);
    // Asking the same object with another default shows that the answer comes from the argument
    // and isn't stored.
    EXPECT_EQ(plain.level(Level::Trace).kind(), Level::Trace);
    EXPECT_EQ(plain.mode, FormatMode::Default);

    Lexed lexed("err(level = \"debug\"), ret");
    Result<InstrumentArgs> args = parse_instrument_args(lexed.tokens);
    ASSERT_TRUE(args.ok()) << args.error().first_text();
    EXPECT_EQ(args->err_args->level(Level::Error).kind(), Level::Debug);
    // A bare `ret` has no level of its own, so it takes the one passed in. That is the function's
    // level, here `Info` since none was written; the `debug` inside `err(...)` doesn't carry over.
    EXPECT_EQ(args->ret_args->level(args->level()).kind(), Level::Info);
}

}  // namespace
}  // namespace vexil::attr::test
