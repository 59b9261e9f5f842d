// The argument language as a whole: argument text to the parsed record's summary, or
// to the error and the token it is attached to.
#include <gtest/gtest.h>

#include "attr_test_util.h"

namespace vexil::attr::test {
namespace {

struct Case {
    // Raw argument text. Positions in `expected` are columns in this string, counted from 1.
    std::string args;
    // Either the summary of what was set (`default` when nothing was), or an error in the form
    // that `err` builds. The summary has an order of its own: `skip_all level = "debug"` gives
    // `level=Debug skip_all`.
    std::string expected;
};

void run_cases(const std::vector<Case>& cases) {
    // A failure is reported at this line whatever the row, so the arguments are streamed to
    // identify it. `EXPECT_EQ` lets the remaining rows run.
    for (const Case& c : cases) EXPECT_EQ(outcome(c.args), c.expected) << "arguments: " << c.args;
}

// Shared by the string and the integer forms of a level. Rows where nothing follows the value put
// `unexpected end of input, ` in front of it.
const char* const unknown_level =
    "unknown verbosity level, expected one of \"trace\", \"debug\", \"info\", \"warn\", or \"error\", or a number 1-5";

// `where` is the token text and its column, such as `b@8`, or `call-site` when the input ended
// outside any group and there is no token to point at.
std::string err(const std::string& message, const std::string& where) { return "error: " + message + " | " + where; }

TEST(InstrumentArgs, ArgumentForms) {
    // Repeating `err` or `ret` is allowed and the last one wins outright: `err(Debug), err` ends
    // as `err()`, with the earlier mode dropped. An empty `fields()` is still recorded as present,
    // whereas an empty `skip()` leaves no trace.
    run_cases({
        {"", "default"},
        {"\"my_span\"", "name=lit:\"my_span\""},
        {"r#\"raw\"#", "name=lit:r#\"raw\"#"},
        {"name = \"load\"", "name=lit:\"load\""},
        {"name = my_const", "name=ident:my_const"},
        {"name = r#type", "name=ident:r#type"},
        {"target = \"parse\"", "target=lit:\"parse\""},
        {"target = MY_TARGET", "target=ident:MY_TARGET"},
        {"skip(a, b)", "skips=[a,b]"},
        {"skip(self, a,)", "skips=[self,a]"},
        {"skip()", "default"},
        {"skip_all", "skip_all"},
        {"err", "err()"},
        {"ret", "ret()"},
        {"err, ret", "err() ret()"},
        {"err, err(Debug)", "err(Debug)"},
        {"err(Debug), err", "err()"},
        {"ret(Display), ret(level = \"warn\")", "ret(level=Warn)"},
        {"fields()", "fields=[]"},
        {"level = \"debug\"", "level=Debug"},
    });
}

TEST(InstrumentArgs, CommasAreOptional) {
    // Commas are skipped wherever an argument could start, so stray ones are harmless and missing
    // ones are not noticed. `"x" skip(a)skip_all` fails only because the two skip forms conflict,
    // not because of the missing separator.
    run_cases({
        {"skip_all level = \"debug\"", "level=Debug skip_all"},
        {", , skip_all ,", "skip_all"},
        {",", "default"},
        {"name = \"x\" target = \"t\" err ret", "name=lit:\"x\" target=lit:\"t\" err() ret()"},
        {"\"x\" skip(a)skip_all", "error: expected either `skip` or `skip_all` argument | skip_all@12"},
        {"skip(a) err(Debug) ret", "skips=[a] err(Debug) ret()"},
    });
}

TEST(InstrumentArgs, UnrecognisedInputBecomesWarnings) {
    // Each unknown token tree gives one warning and parsing goes on with the next, so a group
    // counts once whatever it holds. In `foo = "x"` the tokens `foo` and `=` are warned about, and
    // the string left over is then read as the span's name. A byte string is not a string literal
    // in this sense and becomes a warning.
    run_cases({
        {"foo = \"x\"", "name=lit:\"x\" warnings=[foo@1,=@5]"},
        {"skip_all(x)", "skip_all warnings=[(@9]"},
        {"(a, b), err", "err() warnings=[(@1]"},
        {"[x] {y}", "warnings=[[@1,{@5]"},
        // Raw and differently cased identifiers are not keywords.
        {"r#name = \"x\"", "name=lit:\"x\" warnings=[r#name@1,=@8]"},
        {"Level = 3", "warnings=[Level@1,=@7,3@9]"},
        {"LEVEL", "warnings=[LEVEL@1]"},
        {"skips(a)", "warnings=[skips@1,(@6]"},
        // `=` after `err` is not part of it.
        {"err = x", "err() warnings=[=@5,x@7]"},
        {"42 ; 'c'", "warnings=[42@1,;@4,'c'@6]"},
        {"b\"bytes\"", "warnings=[b\"bytes\"@1]"},
    });
}

TEST(InstrumentArgs, WarningMessageListsAllAlternatives) {
    Lexed lexed("foo (x)");
    ASSERT_TRUE(lexed.ok) << lexed.lex_error;
    Result<InstrumentArgs> args = parse_instrument_args(lexed.tokens);
    // The assertion must stop the test here, since the lines below read the parsed record, which
    // exists only on success.
    ASSERT_TRUE(args.ok()) << args.error().first_text();
    ASSERT_EQ(args->parse_warnings.size(), 2u);
    for (const SyntaxError& w : args->parse_warnings) {
        ASSERT_EQ(w.messages().size(), 1u);
        EXPECT_EQ(w.first_text(),
                  "expected one of: `name`, string literal, `target`, `parent`, `follows_from`, `level`, `skip`, "
                  "`skip_all`, `fields`, `err`, `ret`, `,`");
        // Equal start and end show that the message is attached to a single span and not to a
        // range of tokens.
        EXPECT_EQ(w.messages()[0].start, w.messages()[0].end);
    }
    // The second warning belongs to the whole group `(x)`, and its position is that of the opening
    // parenthesis.
    EXPECT_EQ(lexed.at(args->parse_warnings[1].first_span()), "(@5");
}

TEST(InstrumentArgs, RepetitionAndConflictErrors) {
    // Repetition is detected at the keyword, before its value is read, which is why `level = 1,
    // level = "bad"` reports column 12 and never looks at `"bad"`. A bare string counts as a
    // `name`, even one left over from an unknown argument as in `foo = "x"`. The skip conflict
    // depends on order: after `skip()` a `skip_all` is accepted, but after `skip_all` even an
    // empty `skip()` is refused.
    run_cases({
        {"name = \"a\", name = \"b\"", err("expected only a single `name` argument", "name@13")},
        {"name = \"a\", \"b\"", err("expected only a single `name` argument", "\"b\"@13")},
        {"\"a\", name = \"b\"", err("expected only a single `name` argument", "name@6")},
        {"\"a\" \"b\"", err("expected only a single `name` argument", "\"b\"@5")},
        {"name = \"a\", foo = \"x\"", err("expected only a single `name` argument", "\"x\"@19")},
        {"target = \"a\", target = b", err("expected only a single `target` argument", "target@15")},
        {"level = \"info\", level = \"warn\"", err("expected only a single `level` argument", "level@17")},
        {"skip(a), skip(b)", err("expected only a single `skip` argument", "skip@10")},
        {"skip_all, skip_all", err("expected only a single `skip_all` argument", "skip_all@11")},
        {"skip_all, skip(a)", err("expected either `skip` or `skip_all` argument", "skip@11")},
        {"skip(a), skip_all", err("expected either `skip` or `skip_all` argument", "skip_all@10")},
        // An empty `skip()` counts as no `skip` at all.
        {"skip(), skip(a)", "skips=[a]"},
        {"skip(), skip_all", "skip_all"},
        {"skip_all, skip()", err("expected either `skip` or `skip_all` argument", "skip@11")},
        {"fields(a), fields(b)", err("expected only a single `fields` argument", "fields@12")},
        {"skip(a, a)", err("tried to skip the same field twice", "a@9")},
        {"skip(a, b, self, b)", err("tried to skip the same field twice", "b@18")},
        // The first repeated argument ends the parse, even before a malformed one.
        {"level = 1, level = \"bad\"", err("expected only a single `level` argument", "level@12")},
    });
}

TEST(InstrumentArgs, MalformedKnownArguments) {
    // Once a known keyword is read, its argument must be complete: mistakes are errors here, not
    // warnings. Commas inside `skip(...)` are strict, unlike those between arguments, so `skip(a,,
    // b)` fails at the second comma. In `skip(a, a b)` the missing comma at column 11 is reported,
    // although the repeated `a` stands earlier.
    run_cases({
        {"name", err("unexpected end of input, expected `=`", "call-site")},
        {"name \"x\"", err("expected `=`", "\"x\"@6")},
        {"name =", err("unexpected end of input, expected identifier", "call-site")},
        {"name = 5", err("expected identifier", "5@8")},
        {"name = self", err("expected identifier, found keyword `self`", "self@8")},
        {"target = (t)", err("expected identifier", "(@10")},
        {"parent", err("unexpected end of input, expected `=`", "call-site")},
        {"follows_from x", err("expected `=`", "x@14")},
        {"skip", err("unexpected end of input, expected parentheses", "call-site")},
        {"skip = x", err("expected parentheses", "=@6")},
        {"skip[a]", err("expected parentheses", "[@5")},
        {"skip(a b)", err("expected `,`", "b@8")},
        {"skip(a,, b)", err("expected identifier", ",@8")},
        {"skip(\"a\")", err("expected identifier", "\"a\"@6")},
        // The list is read whole before repeated names are looked for.
        {"skip(a, a b)", err("expected `,`", "b@11")},
        {"fields", err("unexpected end of input, expected parentheses", "call-site")},
    });
}

TEST(InstrumentArgs, LevelValues) {
    // Names are compared without regard to case and after the literal is decoded: `\x62` is `b`,
    // so `"de\x62ug"` is `debug`. Integers are compared by value, so a suffix, a base prefix or an
    // underscore makes no difference: `0b101` is 5, hence Error.
    run_cases({
        {"level = \"trace\"", "level=Trace"},
        {"level = \"debug\"", "level=Debug"},
        {"level = \"INFO\"", "level=Info"},
        {"level = \"Info\"", "level=Info"},
        {"level = \"wArN\"", "level=Warn"},
        {"level = \"ERROR\"", "level=Error"},
        {"level = r\"debug\"", "level=Debug"},
        {"level = \"de\\x62ug\"", "level=Debug"},
        {"level = 1", "level=Trace"},
        {"level = 2", "level=Debug"},
        {"level = 3", "level=Info"},
        {"level = 4", "level=Warn"},
        {"level = 5", "level=Error"},
        {"level = 2u8", "level=Debug"},
        {"level = 0x4", "level=Warn"},
        {"level = 0b101", "level=Error"},
        {"level = 0_3", "level=Info"},
    });
}

TEST(InstrumentArgs, LevelErrors) {
    // A literal of the right kind with a bad value is consumed first, so the error lands on the
    // token after it: in `level = "fatal", skip(x)` that is the comma at column 16. A token of the
    // wrong kind is reported at its own position. The two long integers are 2^64 + 1 and 2^64 + 3;
    // cut to 64 bits they would become 1 and 3 and pass as Trace and Info, so overflow has to be
    // refused.
    run_cases({
        {"level = \"information\"", err("unexpected end of input, " + std::string(unknown_level), "call-site")},
        {"level = \"fatal\"", err("unexpected end of input, " + std::string(unknown_level), "call-site")},
        {"level = \"fatal\", skip(x)", err(unknown_level, ",@16")},
        {"level = \"fatal\" skip(x)", err(unknown_level, "skip@17")},
        {"level = \"3\", err", err(unknown_level, ",@12")},
        {"level = \"\", err", err(unknown_level, ",@11")},
        {"level = \" info\", err", err(unknown_level, ",@16")},
        {"level = 0, err", err(unknown_level, ",@10")},
        {"level = 6, err", err(unknown_level, ",@10")},
        {"level = 18446744073709551617, err", err(unknown_level, ",@29")},
        {"level = 18446744073709551619 err", err(unknown_level, "err@30")},
        {"level = (3)", err("expected one of: string literal, integer literal, identifier", "(@9")},
        {"level = self", err("expected one of: string literal, integer literal, identifier", "self@9")},
        {"level = 1.0", err("expected one of: string literal, integer literal, identifier", "1.0@9")},
        {"level = b\"info\"", err("expected one of: string literal, integer literal, identifier", "b\"info\"@9")},
        {"level = 'x'", err("expected one of: string literal, integer literal, identifier", "'x'@9")},
        {"level =", err("unexpected end of input, expected one of: string literal, integer literal, identifier",
                        "call-site")},
        {"level \"info\"", err("expected `=`", "\"info\"@7")},
        {"level", err("unexpected end of input, expected `=`", "call-site")},
    });
}

TEST(InstrumentArgs, EventArguments) {
    // The level and the format may come in either order, and the summary prints the level first.
    // One comma may stand before the first item or alone in the group, and one may follow a level.
    run_cases({
        {"err()", "err()"},
        {"err(Debug)", "err(Debug)"},
        {"ret(Display)", "ret(Display)"},
        {"err(level = \"warn\")", "err(level=Warn)"},
        {"err(level = 4, Debug)", "err(level=Warn,Debug)"},
        {"ret(Debug, level = 1)", "ret(level=Trace,Debug)"},
        {"err(level = \"info\",)", "err(level=Info)"},
        {"err(,)", "err()"},
        {"err(, Debug)", "err(Debug)"},
        {"err(Debug) ret(Display)", "err(Debug) ret(Display)"},
    });
}

TEST(InstrumentArgs, EventArgumentErrors) {
    // `Debug` and `Display` are matched with their exact case. After a format only a level may
    // follow the comma, so `err(Debug,)` is an error while `err(level = "info",)` is accepted.
    // Tokens left in a group do not stop the parse: they are reported at the end, and only if
    // nothing else failed. That is why a later `level = "bad"` takes precedence over the comma at
    // column 21, while a later `foo`, a mere warning, does not.
    run_cases({
        {"err(debug)", err("unknown event formatting mode, expected either `Debug` or `Display`", "debug@5")},
        {"ret(DISPLAY)", err("unknown event formatting mode, expected either `Debug` or `Display`", "DISPLAY@5")},
        {"err(level = 2, Info)", err("unknown event formatting mode, expected either `Debug` or `Display`", "Info@16")},
        {"err(Debug, Display)", err("expected only a single format argument", "Display@12")},
        {"err(Debug, \"x\")", err("expected only a single format argument", "\"x\"@12")},
        {"err(Debug,)", err("unexpected end of input, expected only a single format argument", ")@11")},
        {"err(Debug Display)", err("expected `,` or `)`", "Display@11")},
        {"err(\"x\")", err("expected `,` or `)`", "\"x\"@5")},
        {"err(self)", err("expected `,` or `)`", "self@5")},
        {"err(level = 1 Debug)", err("expected `,` or `)`", "Debug@15")},
        {"err(level = 1, level = 2)", err("expected only a single `level` argument", "level@16")},
        {"ret(level = \"fatal\")", err("unexpected end of input, " + std::string(unknown_level), ")@20")},
        {"ret(level = \"fatal\", Debug)", err(unknown_level, ",@20")},
        {"err(level = (1))", err("expected one of: string literal, integer literal, identifier", "(@13")},
        {"err(level)", err("unexpected end of input, expected `=`", ")@10")},
        {"err(level =)", err("unexpected end of input, expected one of: string literal, integer literal, identifier",
                             ")@12")},
        // A second item is the last one read: what follows it fails the whole parse.
        {"err(Debug, level = 1, x)", err("unexpected token, expected `)`", ",@21")},
        {"err(,,)", err("unexpected token, expected `)`", ",@6")},
        {"ret(level = 1, Display Debug), skip_all", err("unexpected token, expected `)`", "Debug@24")},
        // An error of the parse itself is reported ahead of tokens left in a group.
        {"err(Debug, level = 1, x), level = \"bad\"",
         err("unexpected end of input, " + std::string(unknown_level), "call-site")},
        {"err(Debug, level = 1, x), foo", err("unexpected token, expected `)`", ",@21")},
    });
}

TEST(InstrumentArgs, ExpressionArguments) {
    // The expression takes as many tokens as belong to it and leaves the rest to the argument
    // loop. `span.id() level = 2` therefore splits before `level` without a comma, and the `q` in
    // `p q` becomes a warning. Commas inside brackets or braces are part of the expression.
    run_cases({
        {"target = \"t\", parent = p, follows_from = causes",
         "target=lit:\"t\" parent=(p) follows_from=(causes)"},
        {"parent = None, follows_from = [a, b]", "parent=(None) follows_from=([ a , b ])"},
        {"parent = span.id() level = 2", "level=Debug parent=(span . id ())"},
        {"follows_from = causes.iter().copied(), err", "follows_from=(causes . iter () . copied ()) err()"},
        {"parent = p, parent = q", err("expected only a single `parent` argument", "parent@13")},
        {"follows_from = a, follows_from = b", err("expected only a single `follows_from` argument", "follows_from@19")},
        {"parent = S { a: 1 }, err", "parent=(S { a : 1 }) err()"},
        {"parent = p q", "parent=(p) warnings=[q@12]"},
        {"parent =", err("unexpected end of input, expected expression", "call-site")},
        {"follows_from = ;", err("expected expression, found `;`", ";@16")},
    });
}

// Renames every identifier that the walk reaches.
class RenameAll : public MutVisitor {
public:
    void visit_ident(Element& ident) override {
        // The new token is built from the old one's span before `set_token` overwrites it. Passing
        // the role back keeps the token a `Name`, so a later walk still reaches it.
        ident.set_token(TokenTree::ident("renamed", ident.token().span()), ident.role());
    }
};

TEST(InstrumentArgs, CopiesAreDeep) {
    Lexed lexed("parent = p, follows_from = q, level = Level::WARN, fields(x = y), name = n, skip(a)");
    Result<InstrumentArgs> parsed = parse_instrument_args(lexed.tokens);
    ASSERT_TRUE(parsed.ok()) << parsed.error().first_text();
    // A reference, not another copy: the checks below have to look at the very record that `copy`
    // was made from.
    const InstrumentArgs& original = parsed.value();

    InstrumentArgs copy = original;
    // Each of these members is dereferenced below, so the test stops here if one was not set.
    ASSERT_TRUE(copy.parent && copy.follows_from && copy.fields && copy.level_arg);
    RenameAll rename;
    // The walks change the copy's trees in place. If the copy shared nodes with `original`, the
    // new names would show up in the original's summary below.
    walk_mut(copy.parent->box(), rename);
    walk_mut(copy.follows_from->box(), rename);
    walk_mut(copy.fields->entries[0].field.value->box(), rename);
    EXPECT_EQ(to_string(copy.parent->to_tokens()), "renamed");
    // Only the value's tree was walked, so the field name `x` stays as it was.
    EXPECT_EQ(to_string(copy.fields->to_tokens()), "x = renamed");
    EXPECT_EQ(summary(original, lexed), "level=path(Level :: WARN) name=ident:n parent=(p) follows_from=(q) skips=[a] "
                                        "fields=[x = y]");
    // The texts of the two paths are equal, so comparing addresses is what shows that the copy has
    // a path of its own.
    EXPECT_NE(copy.level_arg->path(), original.level_arg->path());
    EXPECT_EQ(level_summary(*copy.level_arg), "path(Level :: WARN)");

    InstrumentArgs assigned;
    // Assignment goes through a different operator than the copy above and takes the state at this
    // moment, when `parent` already reads `renamed`. The lookup in `skips` checks that the set can
    // still be searched after being copied.
    assigned = copy;
    walk_mut(copy.parent->box(), rename);
    EXPECT_EQ(to_string(assigned.parent->to_tokens()), "renamed");
    EXPECT_TRUE(assigned.skips.contains("a"));
}

TEST(InstrumentArgs, LevelAndTargetAccessors) {
    Lexed none("");
    Result<InstrumentArgs> defaults = parse_instrument_args(none.tokens);
    ASSERT_TRUE(defaults.ok());
    // Without a `level` argument the accessor falls back to Info.
    EXPECT_EQ(defaults->level().kind(), Level::Info);
    TokenStream target = defaults->target();
    EXPECT_EQ(to_string(target), ":: core :: module_path ! ()");
    // The default target is made up by the parser and has no place in the input, so every one of
    // its tokens sits at the call site. The `~` stands on the first colon of each `::`.
    EXPECT_EQ(located(target, none), ":~@call-site :@call-site core@call-site :~@call-site :@call-site module_path@call-site !@call-site (@call-site )@call-site");

    Lexed given("level = \"warn\", target = \"net\"");
    Result<InstrumentArgs> args = parse_instrument_args(given.tokens);
    ASSERT_TRUE(args.ok()) << args.error().first_text();
    EXPECT_EQ(args->level().kind(), Level::Warn);
    // A target that was written keeps its own tokens and their positions, so messages about it can
    // point into the arguments.
    EXPECT_EQ(located(args->target(), given), "\"net\"@26");

    Lexed ident("target = NET");
    Result<InstrumentArgs> by_ident = parse_instrument_args(ident.tokens);
    ASSERT_TRUE(by_ident.ok()) << by_ident.error().first_text();
    EXPECT_EQ(located(by_ident->target(), ident), "NET@10");
}

TEST(InstrumentArgs, SkipsKeepTheOrderWritten) {
    Lexed lexed("skip(zeta, alpha, self, mid)");
    Result<InstrumentArgs> args = parse_instrument_args(lexed.tokens);
    ASSERT_TRUE(args.ok()) << args.error().first_text();
    std::vector<std::string> walked;
    // Iteration gives the identifier tokens themselves, so the spans can be checked along with the
    // names. The input is in neither alphabetical nor reverse order, which a sorted set would
    // reveal.
    for (const TokenTree& ident : args->skips) walked.push_back(lexed.at(ident.span()));
    EXPECT_EQ(walked, (std::vector<std::string>{"zeta@6", "alpha@12", "self@19", "mid@25"}));
    EXPECT_TRUE(args->skips.contains("self"));
    EXPECT_TRUE(args->skips.contains("alpha"));
    // Names must match whole: a prefix is not enough, and the raw form `r#self` is a different
    // name from `self`.
    EXPECT_FALSE(args->skips.contains("alph"));
    EXPECT_FALSE(args->skips.contains("r#self"));
}

// A long list: every name found, none invented, and a repeat found past many
// growths of the set's table.
TEST(InstrumentArgs, LongSkipListsKeepEveryName) {
    std::string list;
    // Gives `p0, p1, ... p2999`; the separator goes in front of every name but the first, so there
    // is no trailing comma.
    for (int i = 0; i < 3000; ++i) list += (i ? ", p" : "p") + std::to_string(i);
    Lexed lexed("skip(" + list + ")");
    Result<InstrumentArgs> args = parse_instrument_args(lexed.tokens);
    ASSERT_TRUE(args.ok()) << args.error().first_text();
    EXPECT_EQ(args->skips.size(), 3000u);
    for (int i = 0; i < 3000; i += 7) EXPECT_TRUE(args->skips.contains("p" + std::to_string(i))) << i;
    // One past the last name and the bare common prefix: both are close to stored names, yet must
    // not be found.
    EXPECT_FALSE(args->skips.contains("p3000"));
    EXPECT_FALSE(args->skips.contains("p"));

    std::string repeated = "skip(" + list + ", p1234)";
    // The text ends in `p1234)`. With columns counted from 1, the parenthesis is at `size()` and
    // the five-character name starts at `size() - 5`; in `skip(a, p1234)`, 14 characters long,
    // that is column 9.
    EXPECT_EQ(outcome(repeated), err("tried to skip the same field twice", "p1234@" + std::to_string(repeated.size() - 5)));
}

TEST(InstrumentArgs, EndOfInputInsideAGroupPointsAtItsClosingDelimiter) {
    // Inside a group the closing delimiter stands in for the missing token, so the error has a
    // real position, here the `)` at column 10. The same error at the top level falls back to the
    // call site.
    run_cases({
        {"fields(a.)", err("unexpected end of input, expected identifier", ")@10")},
    });
}

}  // namespace
}  // namespace vexil::attr::test
