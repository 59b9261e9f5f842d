// Macro fragments in invisible groups, through every kind of rule: terminals seen
// through groups that hold exactly them, nonterminals taking a group that holds one
// whole fragment, and groups that hold something else failing as the tokens inside
// would. `«` and `»` mark the groups.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "attr/instrument_args.h"
#include "entry/instrument.h"
#include "syntax/ast.h"
#include "syntax/attributes.h"
#include "syntax/expressions.h"
#include "syntax/generics.h"
#include "syntax/items.h"
#include "syntax/paths.h"
#include "syntax/patterns.h"
#include "syntax/statements.h"
#include "syntax/types.h"
#include "syntax_test_util.h"

namespace vexil {
namespace {

using syntax_test::compact;
using syntax_test::FragmentSource;
using syntax_test::Source;

using Parser = std::function<Result<NodeBox>(ParseStream&)>;

// A terminal parse, its token held by a Name node so that the table shows it.
Parser terminal(std::function<Result<TokenTree>(ParseStream&)> parse) {
    // The lambda holds its own copy of `parse`, so the Parser stays usable after `terminal` has
    // returned and its parameter is gone.
    return [parse](ParseStream& in) -> Result<NodeBox> {
        // A failed terminal leaves here with its own error and no Name node, so a row can expect
        // the rule's exact message, such as "expected identifier".
        VX_TRY(TokenTree token, parse(in));
        // Name is just a holder here, whatever the token is: the comma of the `punct` row prints
        // as `Name[,]` and the literal of the `integer` row as `Name[7]`.
        NodeBox holder = make_node(NodeKind::Name);
        holder->add(std::move(token));
        return holder;
    };
}

// Reads statements with no braces around them, so a row's source can be bare statements. The tree
// then prints as `Block[...]`, where a parsed block with braces prints as `Block{...}`.
Result<NodeBox> parse_stmts(ParseStream& in) {
    NodeBox block = make_node(NodeKind::Block);
    // The rule fills the node it is handed and gives back only success or an error, which is why
    // the Block is made first and returned separately.
    VX_CHECK(parse_block_contents(in, *block));
    return block;
}

// Outer attributes are added to a node the caller supplies. SourceFile serves as that node, so a
// row with three attributes expects `SourceFile[Attr[...] Attr[...] Attr[...]]`.
Result<NodeBox> parse_attrs(ParseStream& in) {
    NodeBox holder = make_node(NodeKind::SourceFile);
    VX_CHECK(parse_outer_attrs(in, *holder));
    return holder;
}

struct Case {
    // A key of `parser_for`. A key it does not know gives an empty Parser, which stops the test at
    // that row.
    const char* rule;
    // Source text with its groups written as marks; FragmentSource turns it into tokens.
    const char* source;
    const char* expected;  // the compact tree, or "message @ token" (`«` for a group)
};

// Maps a row's rule name to a function from stream to node. Rules that yield a bare token go
// through `terminal`, rules that take a further argument get a lambda that fixes it, and the rest
// already have the Parser signature.
Parser parser_for(std::string_view rule) {
    if (rule == "ident") return terminal(parse_ident);
    // The keyword is fixed to `fn`, so a `keyword` row can test just that word: `«fn»` matches and
    // `«fnx»` fails with "expected `fn`".
    if (rule == "keyword") return terminal([](ParseStream& in) { return parse_keyword(in, "fn"); });
    if (rule == "punct") return terminal([](ParseStream& in) { return parse_punct(in, ','); });
    if (rule == "string") return terminal(parse_string_literal);
    if (rule == "integer") return terminal(parse_integer_literal);
    if (rule == "lifetime") return parse_lifetime;
    if (rule == "type") return parse_type;
    if (rule == "path") return [](ParseStream& in) { return parse_path(in, PathStyle::Type); };
    if (rule == "pattern") return parse_pattern;
    if (rule == "expr") return parse_expr;
    if (rule == "stmts") return parse_stmts;
    if (rule == "item") return parse_item;
    if (rule == "attrs") return parse_attrs;
    if (rule == "vis") return parse_visibility;
    if (rule == "signature") return parse_signature;
    if (rule == "block") return parse_block;
    if (rule == "generics") return parse_opt_generic_params;
    // This becomes an empty std::function, which tests false. Calling it would throw, so the
    // caller has to check it before parsing.
    return nullptr;
}

// Folds both results of a parse into one string that a row can state: the compact tree on success,
// or the first message and the source text at its span on failure.
std::string outcome(const FragmentSource& src, const Result<NodeBox>& r) {
    if (r.ok()) return compact(*r.value());
    std::string at = src.text_of(r.error().first_span());
    // A call-site span points at no text of the row, so the name `call-site` replaces whatever
    // `text_of` gave for it.
    if (r.error().first_span().is_call_site()) at = "call-site";
    // An error placed on a group's opening mark reads back as `__open`. It is put back as `«` in
    // UTF-8, so that the rows can use the same mark as their sources.
    if (at == "__open") at = "\xC2\xAB";
    return std::string(r.error().first_text()) + " @ " + at;
}

// The place of an error shows how far a rule got. A terminal that refuses a group reports the
// group itself, so `«1»` read as a string fails at `«`. A type enters the group first, so `«1 +
// 2»` fails at the `1`. Input that ends too early inside a group, as in `«let x = »`, is reported
// at the group's mark.
TEST(InvisibleGroups, EveryRuleReadsThroughFragments) {
    // In the expected trees the brackets after a kind are the delimiters the node itself has:
    // `GroupType«...»` is a group node, `ParamList()` and `Block{}` own their parentheses and
    // braces, and `[...]` stands for a node without any.
    const Case cases[] = {
        // Terminals: through one group and through nested ones; the group is kept.
        {"ident", "«x»", "Name[x]"},
        {"ident", "««x»»", "Name[x]"},
        {"keyword", "«fn»", "Name[fn]"},
        {"punct", "«,»", "Name[,]"},
        {"string", "«\"s\"»", "Name[\"s\"]"},
        {"integer", "««7»»", "Name[7]"},
        {"lifetime", "«'a»", "Lifetime[$'a]"},
        {"lifetime", "««'static»»", "Lifetime[$'static]"},
        // Groups holding something else fail as the token inside would.
        {"ident", "«self»", "expected identifier, found keyword `self` @ «"},
        {"ident", "«_»", "expected identifier, found reserved identifier `_` @ «"},
        {"ident", "«x y»", "expected identifier @ «"},
        {"ident", "«»", "expected identifier @ «"},
        {"keyword", "«fnx»", "expected `fn` @ «"},
        {"string", "«1»", "expected string literal @ «"},
        {"integer", "«\"1\"»", "expected integer literal @ «"},
        {"lifetime", "«'a 'b»", "expected lifetime, found invisible group @ «"},
        {"lifetime", "«a»", "expected lifetime, found `a` @ «"},

        // Nonterminals: a group holding one whole fragment of the category.
        {"type", "«u8»", "GroupType«PathType[Path[$u8]]»"},
        {"type", "««&'a str»»", "GroupType«GroupType«RefType[& Lifetime['$a] PathType[Path[$str]]]»»"},
        {"type", "&«'a» mut «Vec<u8>»",
         "RefType[& Lifetime[$'a] mut GroupType«PathType[Path[PathSegment[$Vec GenericArgList[< "
         "TypeArg[PathType[Path[$u8]]] >]]]]»]"},
        {"type", "Vec<«'a», «T»>",
         "PathType[Path[PathSegment[$Vec GenericArgList[< LifetimeArg[Lifetime[$'a]] , "
         "TypeArg[GroupType«PathType[Path[$T]]»] >]]]]"},
        {"type", "impl Trait + «'a» + use<«'a»>",
         "ImplTraitType[impl TypeBoundList[TypeBound[Path[$Trait]] + TypeBound[Lifetime[$'a]] + "
         "TypeBound[UseBoundArgs[use < Lifetime[$'a] >]]]]"},
        {"type", "dyn «Send» + «'a»",
         "DynTraitType[dyn TypeBoundList[TypeBound«TypeBound[Path[$Send]]» + TypeBound[Lifetime[$'a]]]]"},
        {"type", "«1 + 2»", "expected type, found `1` @ 1"},
        {"type", "«u8 u8»", "unexpected token @ u8"},
        {"path", "«a::b»", "Path«Path[$a :: $b]»"},
        {"path", "««a»»", "Path«Path«Path[$a]»»"},
        {"pattern", "«x»", "GroupPat«IdentPat[$x]»"},
        {"pattern", "«(a, b)» | «_»", "OrPat[GroupPat«TuplePat(IdentPat[$a] , IdentPat[$b])» | GroupPat«WildcardPat[_]»]"},
        {"pattern", "«=»", "expected pattern, found `=` @ ="},
        {"expr", "«a + b» * c", "BinaryExpr[GroupExpr«BinaryExpr[PathExpr[Path[$a]] + PathExpr[Path[$b]]]» * PathExpr[Path[$c]]]"},
        {"expr", "«'a»: loop {}", "LoopExpr[Label[$'a :] loop Block{}]"},
        {"expr", "«;»", "expected expression, found `;` @ ;"},
        {"stmts", "«let x = 1»; «fn f() {}» «x»;",
         "Block[GroupStmt«LetStmt[let IdentPat[$x] = LitExpr[1]]» EmptyStmt[;] GroupStmt«ItemStmt[Fn[Visibility[] "
         "Signature[fn $f ParamList()] Block{}]]» ExprStmt[GroupExpr«PathExpr[Path[$x]]» ;]]"},
        {"stmts", "«let x = »;", "unexpected end of input, expected expression @ «"},
        {"item", "«struct S;»", "GroupItem«Struct[Visibility[] struct $S ;]»"},
        {"item", "«pub(crate)» struct S(«pub» «u8»);",
         "Struct[Visibility[pub ( crate )] struct $S TupleFieldList(TupleField[Visibility[pub] GroupType«PathType[Path[$u8]]»]) ;]"},
        {"item", "«» fn f() {}", "Fn[Visibility[] Signature[fn $f ParamList()] Block{}]"},
        {"attrs", "#[«inline»] #[«doc = \"x\"»] #[««a::b(c)»»]", "SourceFile[Attr[# [ inline ]] Attr[# [ doc = \"x\" ]] Attr[# [ a :: b ( c ) ]]]"},
        {"attrs", "#[«1»]", "expected identifier, found `1` @ 1"},
        {"vis", "«pub(in a::b)»", "Visibility[pub ( in a :: b )]"},
        {"vis", "«»", "Visibility[]"},
        {"generics", "<«'a»: «'b», T: «'a» + «Copy», const N: «usize» = «3»>",
         "GenericParamList[< LifetimeParam[Lifetime[$'a] : TypeBoundList[TypeBound[Lifetime[$'b]]]] , "
         "TypeParam[$T : TypeBoundList[TypeBound[Lifetime[$'a]] + TypeBound«TypeBound[Path[$Copy]]»]] , "
         "ConstParam[const $N : GroupType«PathType[Path[$usize]]» = LitExpr[3]] >]"},
        {"signature", "unsafe extern «\"C\"» fn f(&«'a» self, #[«a»] «x»: «u8») -> «!» where «T»: «'a»",
         "Signature[unsafe Abi[extern \"C\"] fn $f ParamList(SelfParam[& Lifetime[$'a] $self] , Param[Attr[# [ a ]] "
         "GroupPat«IdentPat[$x]» : GroupType«PathType[Path[$u8]]»]) RetType[-> GroupType«NeverType[!]»] "
         "WhereClause[where WherePred[GroupType«PathType[Path[$T]]» : TypeBoundList[TypeBound[Lifetime[$'a]]]]]]"},
    };
    for (const Case& c : cases) {
        FragmentSource src(c.source);
        // A row that does not lex ends the whole test here, while a wrong tree further down is
        // recorded and the loop goes on to the next row.
        ASSERT_TRUE(src.ok) << c.source << ": " << src.lex_error;
        Parser parse = parser_for(c.rule);
        ASSERT_TRUE(parse) << c.rule;
        Result<NodeBox> r = syntax_test::parse_all(src, parse);
        EXPECT_EQ(outcome(src, r), c.expected) << c.rule << ": " << c.source;
        if (r.ok()) {
            // `«x»` and `««x»»` both give `Name[x]`, so the compact tree cannot tell whether the
            // wrapping survived. Printing the tree back and comparing it with the source tokens
            // covers what that text leaves out.
            EXPECT_TRUE(same_tokens(to_tokens(**r), src.tokens)) << "printed back differently: " << c.source;
        }
    }
}

TEST(InvisibleGroups, ABlockFragmentIsReadAsTheBlockItHolds) {
    // The Block stands for the braces; the group around them is not kept.
    FragmentSource src("««{ x }»»");
    ASSERT_TRUE(src.ok);
    // Just the tree is compared, with no printing back as in the table above, because the two
    // groups are dropped on the way in.
    Result<NodeBox> r = syntax_test::parse_all(src, parse_block);
    EXPECT_EQ(outcome(src, r), "Block{ExprStmt[PathExpr[Path[$x]]]}");
    // A group that holds no braces is refused as a whole: the error stands at its opening mark and
    // not at the `x` inside.
    FragmentSource other("«x»");
    EXPECT_EQ(outcome(other, syntax_test::parse_all(other, parse_block)), "expected curly braces @ «");
}

// Covers the readers of a finished tree and of finished tokens. Both keep their groups, so code
// that asks for a kind or a text has to call `see_through` first.
TEST(InvisibleGroups, TreeReadersSeeThroughThem) {
    FragmentSource src("fn f(«x»: ««u8»», «(a, b)»: «T») -> «&'a str» {}");
    ASSERT_TRUE(src.ok);
    Result<NodeBox> r = syntax_test::parse_all(src, parse_fn_item);
    ASSERT_TRUE(r.ok()) << outcome(src, r);
    ast::Signature signature = ast::Fn::cast(r->get()).signature();
    ast::ViewList<ast::Param> params = signature.param_list().params();
    ASSERT_EQ(params.size(), 2u);
    EXPECT_TRUE(ast::see_through(params[0].pattern()).as<ast::IdentPat>());
    // The accessor itself does not unwrap: `pattern()` still answers GroupPat for `«x»`, and a
    // direct test for IdentPat would miss the binding.
    EXPECT_EQ(params[0].pattern().kind(), NodeKind::GroupPat);
    // `««u8»»` has two layers, and one call goes through both to the PathType.
    EXPECT_TRUE(ast::see_through(params[0].ty()).as<ast::PathType>());
    EXPECT_TRUE(ast::see_through(params[1].pattern()).as<ast::TuplePat>());
    EXPECT_TRUE(ast::see_through(signature.ret().ty()).as<ast::RefType>());
    // A node that is no fragment's group is itself.
    EXPECT_EQ(&see_through(**r), r->get());

    FragmentSource tokens("««x»» «a b» y");
    ASSERT_TRUE(tokens.ok);
    // A group counts as one tree whatever it holds, so the source gives three: the nested group,
    // the group of two identifiers, and `y`.
    std::vector<TokenTree> trees(tokens.tokens.begin(), tokens.tokens.end());
    ASSERT_EQ(trees.size(), 3u);
    // Each layer holds exactly one tree, so the call goes down to the identifier.
    EXPECT_TRUE(see_through(trees[0]).is_ident("x"));
    // `«a b»` holds two trees and stands for no single token, so the group itself comes back.
    EXPECT_TRUE(see_through(trees[1]).is_group(Delimiter::None));
    EXPECT_TRUE(see_through(trees[2]).is_ident("y"));
}

// The argument language reads its literals, identifiers, paths and expressions
// through fragments too.
TEST(InvisibleGroups, ArgumentsFromFragments) {
    struct ArgCase {
        const char* source;
        // On success a part appears only if the argument was given, except the level, which is
        // printed in every case: `name = «x»` expects `name=x level=INFO`.
        const char* expected;  // name, target and levels, or "message @ token"
    };
    const ArgCase cases[] = {
        {"name = «\"n\"», target = «\"t\"»", "name=\"n\" target=\"t\" level=INFO"},
        {"«\"bare\"», level = «\"debug\"»", "name=\"bare\" level=DEBUG"},
        {"level = ««2»»", "level=DEBUG"},
        {"level = «vexil::Level::WARN»", "level=vexil::Level::WARN"},
        {"level = «Level::TRACE», err(level = «\"warn\"»), ret(level = «5», «Display»)",
         "level=Level::TRACE err=WARN ret=ERROR"},
        {"name = «x»", "name=x level=INFO"},
        {"level = «1 + 2»", "expected one of: string literal, integer literal, identifier @ «"},
        {"name = «1»", "expected identifier @ «"},
    };
    // Shortens a level for the table. Spaces go first, since token text has them between tokens.
    // Then a leading `::vexil::Level::`, 16 characters, is cut, so `level = ««2»»` prints `DEBUG`.
    // A path from the user has no leading `::` in these rows and stays whole, which keeps
    // `vexil::Level::WARN` distinct from a built-in level.
    auto level_text = [](const attr::Level& level) {
        std::string text(to_string(level.to_tokens()));
        std::string out;
        for (char ch : text)
            if (ch != ' ') out += ch;
        // `rfind` with position 0 can match only at the start, so this is a prefix test and a
        // later occurrence is left alone.
        return out.rfind("::vexil::Level::", 0) == 0 ? out.substr(16) : out;
    };
    for (const ArgCase& c : cases) {
        FragmentSource src(c.source);
        ASSERT_TRUE(src.ok) << c.source;
        Result<attr::InstrumentArgs> r = attr::parse_instrument_args(src.tokens);
        std::string got;
        if (!r.ok()) {
            // The same reading of an error as in `outcome`, including `__open` for a group's mark,
            // but without a case for call-site spans.
            std::string at = src.text_of(r.error().first_span());
            got = std::string(r.error().first_text()) + " @ " + (at == "__open" ? "\xC2\xAB" : at);
        } else {
            const attr::InstrumentArgs& args = r.value();
            // The stored token may still be the group around the literal or identifier, so it is
            // seen through before its text is read. The text keeps its quotes: `«\"n\"»` gives
            // `\"n\"`, and `«x»` gives `x`.
            if (args.name) got += "name=" + std::string(see_through(args.name->token()).text()) + " ";
            if (args.target_arg) got += "target=" + std::string(see_through(args.target_arg->token()).text()) + " ";
            got += "level=" + level_text(args.level());
            // The argument passed to `level` is the fallback: `err` falls back to Error, whereas
            // `ret` on the next line falls back to the function's own level. A level written
            // inside the parentheses wins, as `err(level = «\"warn\"»)` does with WARN.
            if (args.err_args) got += " err=" + level_text(args.err_args->level(attr::Level(attr::Level::Error)));
            if (args.ret_args) got += " ret=" + level_text(args.ret_args->level(args.level()));
        }
        EXPECT_EQ(got, c.expected) << c.source;
    }
}

// `__deep` in `outer` replaced by `inner` inside `depth` nested invisible groups.
TokenStream deeply_nested(const TokenStream& outer, const TokenStream& inner, int depth) {
    // Recursion follows only the groups of `outer`, which are few; the `depth` groups are opened
    // and closed by loops. A depth of 100000 therefore costs no stack while the stream is built.
    TokenStreamBuilder out;
    // The lambda calls itself by name, which needs a declared type such as std::function; with
    // `auto` it could not refer to itself.
    std::function<void(const TokenStream&)> copy = [&](const TokenStream& in) {
        for (TokenTree t : in) {
            if (t.is_ident("__deep")) {
                for (int i = 0; i < depth; ++i) out.open_group(Delimiter::None, Span::call_site());
                // The whole stream goes in, so a fragment may be several tokens, as `let x = 1`
                // is. The closing loop must run as often as the opening one to keep the builder
                // balanced.
                out.append(inner);
                for (int i = 0; i < depth; ++i) out.close_group();
            } else if (t.is_group()) {
                // Other groups are rebuilt with their own delimiter and span, so places in `outer`
                // can still be looked up when a shape failure is printed.
                out.open_group(t.delimiter(), t.span());
                copy(t.contents());
                out.close_group();
            } else {
                out.append(t);
            }
        }
    };
    copy(outer);
    return out.finish();
}

// Fragments nested far past the nesting bound fail cleanly in every position, and the
// expansion still answers. A body block and an attribute's contents are found through
// any depth of groups (by a loop); a terminal past the bound is not seen, so its rule
// fails as for any other token.
TEST(InvisibleGroups, DeepFragmentsFailCleanlyEverywhere) {
    // TooDeep also pins the message about nesting. Fails asks for an error of whatever text, since
    // the rule there meets a group it cannot see through. Parses expects success.
    enum Outcome { TooDeep, Fails, Parses };
    struct DeepCase {
        // `__deep` marks where the fragment goes: `fn f(x: __deep) {}` with `u8` at depth 2
        // becomes `fn f(x: ««u8»») {}`.
        const char* outer;
        const char* inner;
        // The result at the larger depth; at depth 2 a row must parse whichever value stands here.
        Outcome deep;
    };
    const DeepCase cases[] = {
        {"fn f(x: __deep) {}", "u8", TooDeep},       {"fn f(__deep: u8) {}", "x", TooDeep},
        {"fn f() -> __deep {}", "u8", TooDeep},      {"fn f() { __deep }", "x", TooDeep},
        {"fn f() { __deep; }", "let x = 1", TooDeep}, {"__deep fn f() {}", "pub", TooDeep},
        {"__deep", "fn f() {}", TooDeep},            {"fn f() __deep", "{}", Parses},
        {"fn f<__deep>() {}", "'a", Fails},          {"#[__deep] fn f() {}", "inline", Parses},
        {"extern __deep fn f() {}", "\"C\"", Fails},
    };
    for (const DeepCase& c : cases) {
        Source outer(c.outer), inner(c.inner);
        ASSERT_TRUE(outer.ok && inner.ok) << c.outer;
        // Depth 2 is the control: it shows that the position accepts a fragment at all, so a
        // failure at 100000 comes from the depth and not from the row.
        for (int depth : {2, 100000}) {
            TokenStream tokens = deeply_nested(outer.tokens, inner.tokens, depth);
            // The tree is both built and destroyed inside the lambda, so the work on deep nesting
            // stays on that stack. A failing ASSERT returns from the lambda alone, and the check
            // after it still runs.
            test::on_deep_stack([&] {
                Result<NodeBox> file = parse_file(tokens);
                if (depth == 2 || c.deep == Parses) {
                    ASSERT_TRUE(file.ok()) << c.outer << ": " << file.error().first_text();
                    EXPECT_EQ(test::shape_failures(*file.value(), [&](Span span) { return outer.where(span); }), "")
                        << c.outer;
                } else {
                    ASSERT_FALSE(file.ok()) << c.outer;
                    if (c.deep == TooDeep) {
                        EXPECT_EQ(file.error().first_text(), "this code is nested too deeply to be parsed")
                            << c.outer;
                    }
                }
            });
            // This runs at both depths and for rows that fail to parse, outside the deep-stack
            // helper. It asks only that some output comes back, not what it says.
            EXPECT_FALSE(to_string(instrument(TokenStream(), tokens)).empty()) << c.outer;
        }
    }
}

// Whole expansions: a function written with fragments expands as the same function
// written out (compared as token text, where invisible groups leave no trace), and
// what matters for each case is recorded as expected.
TEST(InvisibleGroups, ExpansionsReadFunctionsThroughFragments) {
    // One function and its arguments, expanded twice: once with the groups and once with the marks
    // dropped.
    struct ExpansionCase {
        const char* args;
        const char* item;  // with `«»` marks; the same text without them is the reference
        // Written as token text, with spaces between tokens, because it is searched for as a plain
        // substring: `x = x ,` and not `x=x,`.
        const char* expected;  // a piece of the expansion's text
    };
    const ExpansionCase cases[] = {
        // A `$t:ty` naming a plain type records the value; a `$p:pat` binding records it.
        {"", "fn f(«x»: «u8», «(a, b)»: «(u8, u8)») {}", "x = x , a = :: vexil :: field :: debug ( & a ) , b ="},
        {"", "fn f(«&x»: &««str»») {}", "x = x ,"},
        // Skips and claiming fields find the names that fragments bind.
        {"skip(y), fields(x = 2)", "fn f(«x»: u8, «y»: u8) {}", "\"f\" , x = 2 )"},
        {"skip(z)", "fn f(«x»: u8) {}", "compile_error ! ( \"attempting to skip non-existent parameter\" )"},
        // The shim's type: `!` and `impl Trait` are seen through.
        {"", "fn f() -> «!» { loop {} }", "let __vexil_attr_fake_return : _ = loop {}"},
        {"", "fn f() -> «impl Iterator<Item = u8>» { None.into_iter() }", "__vexil_attr_fake_return : _ ="},
        // Desugared async bodies built by a macro: the future is instrumented.
        {"", "fn f(x: u8) -> F { «Box::pin(«async move { x }»)» }", "{ Box :: pin ( async move { let"},
        {"", "fn f(x: u8) -> F { «MyBox::pin»(«async move { x }») }", "{ MyBox :: pin ( async move { let"},
        // An expression fragment that ends the body is its tail; one followed by `;` is not.
        {"", "fn f(x: u8) -> F { «Box::pin(async move { x })» }", "{ Box :: pin ( async move { let"},
        {"", "fn f(x: u8) -> F { «Box::pin(async move { x })»; }", "{ Box :: pin ( async move { x } ) ; }"},
        {"", "fn f(&self, x: u32) -> F { «async fn run(_self: &«Foo», x: u32) {}» Box::pin(run(self, x)) }",
         "self = :: vexil :: field :: debug ( & _self )"},
        {"fields(n = <«Self»>::N)", "fn f(&self) -> F { async fn run(_self: &Foo) {} Box::pin(run(self)) }",
         "n = < Foo >:: N"},
        // Arguments from fragments.
        {"name = «\"n\"», level = «vexil::Level::WARN»", "fn f() {}", "vexil :: Level :: WARN , \"n\""},
    };
    for (const ExpansionCase& c : cases) {
        // The reference is derived from the same string by removing the marks, so the two versions
        // cannot drift apart when a row is edited.
        FragmentSource marked(c.item), plain(FragmentSource::unmark_dropping(c.item));
        FragmentSource args(c.args), plain_args(FragmentSource::unmark_dropping(c.args));
        ASSERT_TRUE(marked.ok && plain.ok && args.ok && plain_args.ok) << c.item;
        std::string got(to_string(instrument(args.tokens, marked.tokens)));
        // Equality alone would also hold if both versions went wrong in the same way. The search
        // below pins the behaviour itself, for instance that `x` is recorded as a value and not
        // through `debug`.
        EXPECT_EQ(got, to_string(instrument(plain_args.tokens, plain.tokens))) << c.args << " | " << c.item;
        EXPECT_NE(got.find(c.expected), std::string::npos) << c.item << "\n" << got;
    }
}

}  // namespace
}  // namespace vexil
