// The typed views over the tree (syntax/ast.h): what each accessor gives on real
// parses of functions, statements, patterns, types and expressions, and that an
// absent child gives an empty view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "syntax/ast.h"
#include "syntax/expressions.h"
#include "syntax/items.h"
#include "syntax/patterns.h"
#include "syntax/statements.h"
#include "syntax/types.h"
#include "test_util.h"

namespace vexil {
namespace {

using test::Source;

// A whole-stream parse kept alive with its source, so views into it stay valid.
struct Parsed {
    // Members are built in declaration order and destroyed in reverse, so the source exists before
    // the parse reads it and outlives the tree. Swapping this field with `node` would break both.
    Source src;
    NodeBox node;

    // Gtest's fatal assertions cannot be used in a constructor, so a failed parse is recorded with
    // ADD_FAILURE and `node` keeps its default value. The test body still runs after that, which
    // is why tests put ASSERT in front of anything they index.
    template <class F>
    Parsed(const std::string& text, F&& parse) : src(text) {
        Result<NodeBox> r = test::parse_all(src, std::forward<F>(parse));
        if (r.ok())
            node = std::move(r).value();
        else
            ADD_FAILURE() << text << ": " << test::failure(src, r);
    }
    // The pointer is borrowed from `node`. Tests keep each Parsed in a named local, because views
    // cast from a temporary would dangle once the statement ended.
    const Node* get() const { return node.get(); }
};

// These one-line functions give each parser the shape that Parsed hands to `parse_all`: a callable
// that takes only the stream.
Result<NodeBox> fn_item(ParseStream& input) { return parse_fn_item(input); }
Result<NodeBox> pattern(ParseStream& input) { return parse_pattern(input); }
Result<NodeBox> type(ParseStream& input) { return parse_type(input); }
Result<NodeBox> expression(ParseStream& input) { return parse_expr(input); }
// `parse_block_contents` fills a node that it is given instead of returning one, so the Block is
// made here. The source text is what stands between the braces and is written without them.
Result<NodeBox> block_contents(ParseStream& input) {
    NodeBox block = make_node(NodeKind::Block);
    VX_CHECK(parse_block_contents(input, *block));
    return block;
}

// Renders tokens, not source text, so expected strings follow the printer's spacing: `<T>` becomes
// "< T >". Punctuation that touches in the source stays together, as in `Pin<&mut Self>`, which
// prints as "Pin <& mut Self >". An empty view prints as "-", so absence can be compared like any
// other text.
std::string text(ast::AstNode view) { return view ? std::string(to_string(to_tokens(view.syntax()))) : "-"; }
// The overload for accessors that return a single token by pointer, such as `name()`. Null means
// that the token was not written.
std::string text(const TokenTree* token) { return token ? std::string(to_string(*token)) : "-"; }

// ---- Functions -------------------------------------------------------------------

TEST(AstFn, FullSignature) {
    // Nearly every optional part is written here, each with different text, so an accessor that
    // read its neighbour's slot would return a visibly wrong string. `safe` and a variadic tail
    // are the parts left out, and both are checked as absent.
    Parsed p("#[a] #[b] pub const async unsafe extern \"C\" fn name<T>(&self, x: T, (a, b): (u8, u8)) -> T "
             "where T: Copy { x }",
             fn_item);
    ast::Fn fn = ast::Fn::cast(p.get());
    ast::Signature sig = fn.signature();
    ASSERT_TRUE(sig);
    ast::ViewList<ast::Attr> attrs = fn.attrs();
    // Has to be fatal, since the next line indexes the second attribute.
    ASSERT_EQ(attrs.size(), 2u);
    EXPECT_EQ(text(attrs[1]), "# [ b ]");
    EXPECT_EQ(text(fn.visibility()), "pub");
    EXPECT_EQ(text(fn.body()), "{ x }");
    EXPECT_EQ(text(sig.const_token()), "const");
    EXPECT_EQ(text(sig.async_token()), "async");
    EXPECT_EQ(text(sig.unsafe_token()), "unsafe");
    EXPECT_EQ(text(sig.safe_token()), "-");
    EXPECT_EQ(text(sig.abi()), "extern \"C\"");
    EXPECT_EQ(text(sig.fn_token()), "fn");
    EXPECT_EQ(text(sig.name()), "name");
    EXPECT_EQ(text(sig.generics()), "< T >");
    // The list's text covers its parentheses and the receiver as well, although `params()` further
    // down leaves the receiver out.
    EXPECT_EQ(text(sig.param_list()), "( & self , x : T , ( a , b ) : ( u8 , u8 ) )");
    EXPECT_EQ(text(sig.ret()), "-> T");
    // `ret()` covers the arrow and the type, while its `ty()` is the type alone.
    EXPECT_EQ(text(sig.ret().ty()), "T");
    EXPECT_EQ(text(sig.where_clause()), "where T : Copy");
    EXPECT_FALSE(sig.param_list().variadic());
    ast::ParamList list = sig.param_list();
    EXPECT_TRUE(list.self_param());
    // Only ordinary parameters are counted. Three are written, but `&self` is reached through
    // `self_param()`, so index 0 is `x`.
    ast::ViewList<ast::Param> params = list.params();
    ASSERT_EQ(params.size(), 2u);
    EXPECT_EQ(text(params[0].pattern()), "x");
    EXPECT_EQ(text(params[0].ty()), "T");
    EXPECT_EQ(text(params[1].pattern()), "( a , b )");
    EXPECT_EQ(text(params[1].ty()), "( u8 , u8 )");
    // The parameters in written order, the receiver first.
    ast::ViewList<ast::AstNode> children = list.children();
    ASSERT_EQ(children.size(), 3u);
    // Children are untyped views, so a cast is how the receiver is told from the parameters. Each
    // cast succeeds for its own kind and comes back empty for the other.
    EXPECT_TRUE(ast::SelfParam::cast(children[0]));
    EXPECT_FALSE(ast::SelfParam::cast(children[1]));
    EXPECT_TRUE(ast::Param::cast(children[1]));
    // The Fn's span runs from its first attribute; the signature's from `const`.
    EXPECT_EQ(p.src.where(fn.syntax().first_span()), "1:1");
    // Columns count from 1. `#[a] ` fills 1 to 5, `#[b] ` 6 to 10 and `pub ` 11 to 14, which puts
    // `const` at 15. The attributes and the visibility belong to the Fn, not to the Signature.
    EXPECT_EQ(p.src.where(sig.syntax().first_span()), "1:15");
}

// The opposite of the full signature: just a name, one parameter and a body. Naming the function
// `safe` also checks that the word is not taken for a qualifier.
TEST(AstFn, PlainSignatureHasNoQualifiers) {
    Parsed p("fn safe(a: u8,) {}", fn_item);
    ast::Fn fn = ast::Fn::cast(p.get());
    ast::Signature sig = fn.signature();
    ASSERT_TRUE(sig);
    EXPECT_TRUE(fn.attrs().empty());
    // Visibility differs from the other optional parts: with nothing written its view is still
    // present, over a node without children. Testing the view alone therefore does not tell
    // whether `pub` was written.
    ASSERT_TRUE(fn.visibility());
    EXPECT_TRUE(fn.visibility().syntax().children.empty());
    EXPECT_FALSE(sig.const_token());
    EXPECT_FALSE(sig.async_token());
    EXPECT_FALSE(sig.unsafe_token());
    EXPECT_EQ(sig.safe_token(), nullptr);  // `safe` is the name here
    EXPECT_EQ(text(sig.name()), "safe");
    EXPECT_FALSE(sig.abi());
    EXPECT_FALSE(sig.generics());
    EXPECT_FALSE(sig.ret());
    EXPECT_FALSE(sig.ret().ty());  // an empty view's accessors give empty views
    EXPECT_FALSE(sig.where_clause());
    // The trailing comma after `a: u8` adds no second parameter.
    EXPECT_EQ(sig.param_list().params().size(), 1u);
    EXPECT_FALSE(sig.param_list().self_param());
}

TEST(AstFn, Receivers) {
    // The flags say which tokens belong to the receiver itself. `type` is the expected text of a
    // written type, or "-" where there is none.
    struct Case {
        const char* source;
        bool reference, mut, typed;
        const char* type;
    };
    // In `self: &Rc<Self>` the `&` is part of the type, so `reference` is false. `mut` is true for
    // both `mut self` and `&mut self`, and only the `&` tells these two apart. A lifetime, as in
    // `&'a self`, changes neither flag.
    const Case cases[] = {
        {"fn f(self) {}", false, false, false, "-"},
        {"fn f(mut self) {}", false, true, false, "-"},
        {"fn f(&self) {}", true, false, false, "-"},
        {"fn f(&mut self) {}", true, true, false, "-"},
        {"fn f(&'a self) {}", true, false, false, "-"},
        {"fn f(&'a mut self) {}", true, true, false, "-"},
        {"fn f(self: Box<Self>) {}", false, false, true, "Box < Self >"},
        {"fn f(self: &Rc<Self>) {}", false, false, true, "& Rc < Self >"},
        {"fn f(mut self: Pin<&mut Self>) {}", false, true, true, "Pin <& mut Self >"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Parsed p(c.source, fn_item);
        ast::ParamList list = ast::Fn::cast(p.get()).signature().param_list();
        // With exactly one child, the receiver found below must be that child, and the empty
        // `params()` shows that it is not counted a second time as an ordinary parameter.
        ASSERT_EQ(list.children().size(), 1u);
        ast::SelfParam self = list.self_param();
        ASSERT_TRUE(self);
        EXPECT_EQ(self.amp() != nullptr, c.reference);
        EXPECT_EQ(self.mut_token() != nullptr, c.mut);
        EXPECT_EQ(bool(self.ty()), c.typed);
        EXPECT_EQ(text(self.ty()), c.type);
        EXPECT_EQ(text(self.self_token()), "self");
        EXPECT_TRUE(list.params().empty());
    }
    // `self::T` is a path, not a receiver.
    Parsed path("fn f(self::T(x): self::T) {}", fn_item);
    ast::ParamList list = ast::Fn::cast(path.get()).signature().param_list();
    EXPECT_FALSE(list.self_param());
    // `self::T(x)` is the pattern of an ordinary parameter, so seeing the word `self` at the start
    // is not enough to recognise a receiver.
    EXPECT_EQ(list.params().size(), 1u);
}

TEST(AstFn, Variadic) {
    Parsed p("unsafe extern \"C\" fn f(#[a] n: i32, #[b] rest: ...) {}", fn_item);
    ast::ParamList list = ast::Fn::cast(p.get()).signature().param_list();
    ast::VariadicParam variadic = list.variadic();
    ASSERT_TRUE(variadic);
    // The view spans the whole parameter, from its attribute to the dots, and the pattern `rest`
    // is a part within it.
    EXPECT_EQ(text(variadic), "# [ b ] rest : ...");
    EXPECT_EQ(text(variadic.pattern()), "rest");
    EXPECT_EQ(variadic.attrs().size(), 1u);
    // The variadic tail is not listed among the parameters: two are written and one is counted.
    // Each keeps its own attribute, `#[a]` here and `#[b]` on the tail.
    ast::ViewList<ast::Param> params = list.params();
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(text(params[0].attrs()[0]), "# [ a ]");
}

// ---- Statements --------------------------------------------------------------------

TEST(AstStmt, BlockStatementsAndLets) {
    // The inner attribute is kept apart from the statements. The seven statements are, by index: 0
    // the typed `let`, 1 the struct, 2 the braced macro, 3 the call, 4 the let-else, 5 the lone
    // `;` and 6 the final `x`.
    Parsed p(R"(
        #![inner]
        let a: u8 = 1;
        struct S;
        m!{}
        tail_candidate();
        let Some(b) = c else { return };
        ;
        x
    )",
             block_contents);
    ast::Block block = ast::Block::cast(p.get());
    EXPECT_EQ(block.inner_attrs().size(), 1u);
    ast::ViewList<ast::Stmt> stmts = block.stmts();
    ASSERT_EQ(stmts.size(), 7u);
    const NodeKind kinds[] = {NodeKind::LetStmt, NodeKind::ItemStmt, NodeKind::MacroStmt, NodeKind::ExprStmt,
                              NodeKind::LetStmt, NodeKind::EmptyStmt, NodeKind::ExprStmt};
    // `struct S;` at index 1 is false because its semicolon is part of the item, not of the
    // statement. The lone `;` at index 5 is true, since the semicolon is all that it has.
    const bool semis[] = {true, false, false, true, true, true, false};
    for (size_t i = 0; i < stmts.size(); ++i) {
        EXPECT_EQ(stmts[i].kind(), kinds[i]) << i;
        EXPECT_EQ(stmts[i].has_semi(), semis[i]) << i;
    }
    ast::LetStmt let = stmts[0].as<ast::LetStmt>();
    EXPECT_TRUE(let.pattern().as<ast::IdentPat>());
    EXPECT_TRUE(let.ty().as<ast::PathType>());
    EXPECT_TRUE(let.init().as<ast::LitExpr>());
    EXPECT_FALSE(let.let_else());
    // Goes from the statement through its `else` part to the block. `return` has no semicolon
    // there and still counts as one statement.
    ast::Block otherwise = stmts[4].as<ast::LetStmt>().let_else().block();
    ASSERT_TRUE(otherwise);
    EXPECT_EQ(otherwise.stmts().size(), 1u);
    EXPECT_TRUE(stmts[1].as<ast::ItemStmt>().item().as<ast::Struct>());
    // The statement at index 1 is an item, so viewing it as an expression statement gives an empty
    // view, and `expr()` on that is empty in turn.
    EXPECT_FALSE(stmts[1].as<ast::ExprStmt>().expr());
    EXPECT_TRUE(stmts[3].as<ast::ExprStmt>().expr().as<ast::CallExpr>());
    // The tail is the last statement, `x`, an expression without a semicolon. The call at index 3
    // is also an expression but ends in `;`.
    EXPECT_TRUE(block.tail_expr().as<ast::PathExpr>());

    // One semicolon makes the difference: `x;` is still the last expression, yet the block has no
    // tail.
    Parsed no_tail("x;", block_contents);
    EXPECT_FALSE(ast::Block::cast(no_tail.get()).tail_expr());
}

// ---- Patterns ----------------------------------------------------------------------

TEST(AstPat, IdentRefStructTupleAndOrPatterns) {
    {
        // `ref` and `mut` qualify the binding `x`, and what follows `@` is a pattern of its own,
        // reached through `subpattern()`.
        Parsed p("ref mut x @ Some(_)", pattern);
        ast::IdentPat ident = ast::IdentPat::cast(p.get());
        EXPECT_EQ(text(ident.name()), "x");
        EXPECT_TRUE(ident.ref_token());
        EXPECT_TRUE(ident.mut_token());
        EXPECT_TRUE(ident.subpattern().as<ast::TupleStructPat>());
    }
    {
        // `_self` is a single identifier, so it parses as a plain binding and not as the `_`
        // wildcard.
        Parsed p("_self", pattern);
        ast::IdentPat ident = ast::IdentPat::cast(p.get());
        EXPECT_EQ(text(ident.name()), "_self");
        EXPECT_FALSE(ident.ref_token());
        EXPECT_FALSE(ident.mut_token());
        EXPECT_FALSE(ident.subpattern());
    }
    {
        // Here `mut` belongs to the reference, not to a binding, so it is read from the RefPat,
        // and the tuple is one step further in.
        Parsed p("&mut (a, b)", pattern);
        ast::RefPat ref = ast::RefPat::cast(p.get());
        EXPECT_TRUE(ref.mut_token());
        ast::ViewList<ast::Pat> elements = ref.inner().as<ast::TuplePat>().elements();
        ASSERT_EQ(elements.size(), 2u);
        EXPECT_EQ(text(elements[1].as<ast::IdentPat>().name()), "b");
    }
    {
        // A shorthand field has a pattern too: `x` yields a binding named `x`, and `ref z` one
        // that keeps its `ref`. For `y: py` the field name and the binding differ. The `..` is not
        // a field, so the count is 3 and `rest()` reports it separately.
        Parsed p("Point { x, y: py, ref z, .. }", pattern);
        ast::StructPat record = ast::StructPat::cast(p.get());
        ast::ViewList<ast::StructPatField> fields = record.field_list().fields();
        ASSERT_EQ(fields.size(), 3u);
        EXPECT_EQ(text(fields[0].pattern().as<ast::IdentPat>().name()), "x");
        EXPECT_EQ(text(fields[1].name()), "y");
        EXPECT_EQ(text(fields[1].pattern().as<ast::IdentPat>().name()), "py");
        EXPECT_EQ(text(fields[2].pattern().as<ast::IdentPat>().name()), "z");
        EXPECT_TRUE(fields[2].pattern().as<ast::IdentPat>().ref_token());
        EXPECT_TRUE(record.field_list().rest());
        EXPECT_EQ(record.path().text(), "Point");
    }
    {
        Parsed p("Pair((a, b), c)", pattern);
        ast::ViewList<ast::Pat> elements = ast::TupleStructPat::cast(p.get()).field_list().elements();
        ASSERT_EQ(elements.size(), 2u);
        // Only direct elements are counted: `(a, b)` is one of the outer two and holds two of its
        // own.
        EXPECT_EQ(elements[0].as<ast::TuplePat>().elements().size(), 2u);
    }
    {
        Parsed p("[a, b]", pattern);
        EXPECT_EQ(ast::SlicePat::cast(p.get()).elements().size(), 2u);
        EXPECT_FALSE(ast::StructPat::cast(p.get()));
        // The cast to the wrong kind is empty, and the chain through its field list ends in an
        // empty list instead of needing a check at each step.
        EXPECT_TRUE(ast::StructPat::cast(p.get()).field_list().fields().empty());
    }
    {
        // The leading `|` adds no empty alternative, so two are found, and index 1 is `B(x)`.
        Parsed p("| A | B(x)", pattern);
        ast::ViewList<ast::Pat> alternatives = ast::OrPat::cast(p.get()).alternatives();
        ASSERT_EQ(alternatives.size(), 2u);
        EXPECT_TRUE(alternatives[1].as<ast::TupleStructPat>());
    }
}

// ---- Types -------------------------------------------------------------------------

TEST(AstType, PathTypes) {
    struct Case {
        const char* source;
        bool path_type;
        const char* last;  // last segment of the type's path
        const char* text;  // the path's text
        bool qualified;
    } cases[] = {
        {"u8", true, "u8", "u8", false},
        {"::num::NonZeroU32", true, "NonZeroU32", "num::NonZeroU32", false},
        {"Wrapping<Vec<u8>>", true, "Wrapping", "Wrapping", false},
        {"std::option::Option<u8>", true, "Option", "std::option::Option", false},
        {"<T as Iterator>::Item", true, "Item", "Item", true},
        {"Self", true, "Self", "Self", false},
        {"&str", false, "", "", false},
        {"m!()", false, "", "", false},
        {"(u8)", false, "", "", false},
        {"dyn Trait", false, "", "", false},
    };
    // Rows that are not path types run through the same accessors on an empty view, where both
    // texts come back as "". `text()` also leaves things out: `::num::NonZeroU32` loses its
    // leading `::`, `Wrapping<Vec<u8>>` its arguments, and `<T as Iterator>::Item` everything
    // before `Item`.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Parsed p(c.source, type);
        ast::PathType path_type = ast::PathType::cast(p.get());
        EXPECT_EQ(bool(path_type), c.path_type);
        EXPECT_EQ(bool(path_type.path()), c.path_type);
        EXPECT_EQ(bool(path_type.qualified_self()), c.qualified);
        EXPECT_EQ(path_type.path().last_segment_text(), c.last);
        EXPECT_EQ(path_type.path().text(), c.text);
    }
}

TEST(AstType, ReferencesImplTraitAndQualifiedSelf) {
    Parsed a("&'a mut Vec<u8>", type);
    ast::RefType ref = ast::RefType::cast(a.get());
    ASSERT_TRUE(ref);
    EXPECT_TRUE(ref.lifetime());
    EXPECT_TRUE(ref.mut_token());
    // The referent starts after the lifetime and `mut`, which are read from the reference itself.
    EXPECT_EQ(text(ref.referent()), "Vec < u8 >");

    // One level only: the referent of `&&str` is `&str`.
    Parsed b("&&str", type);
    EXPECT_TRUE(ast::RefType::cast(b.get()).referent().as<ast::RefType>());

    // A raw pointer is a kind of its own. Viewed as a reference it is empty, and its target is
    // read with `pointee()`.
    Parsed c("*const u8", type);
    EXPECT_FALSE(ast::RefType::cast(c.get()).referent());
    EXPECT_EQ(text(ast::PtrType::cast(c.get()).pointee()), "u8");

    Parsed d("impl Iterator<Item = u8>", type);
    EXPECT_TRUE(ast::ImplTraitType::cast(d.get()));
    Parsed e("dyn Iterator<Item = u8>", type);
    EXPECT_FALSE(ast::ImplTraitType::cast(e.get()));
    // Parentheses stay in the tree as a ParenType. A cast looks at the node it is given and not
    // through it, so `impl A` is found only after `inner()`.
    Parsed f("(impl A)", type);
    EXPECT_FALSE(ast::ImplTraitType::cast(f.get()));
    EXPECT_TRUE(ast::ParenType::cast(f.get()).inner().as<ast::ImplTraitType>());

    Parsed g("<[u8] as A>::B", type);
    // The qualified part holds the type `[u8]` and the trait path `A`. The `B` after `>::` is not
    // in it and belongs to the path of the PathType.
    ast::QualifiedSelf qself = ast::PathType::cast(g.get()).qualified_self();
    ASSERT_TRUE(qself);
    EXPECT_TRUE(qself.ty().as<ast::SliceType>());
    EXPECT_EQ(qself.trait_path().text(), "A");
}

// ---- Expressions -------------------------------------------------------------------

TEST(AstExpr, BlocksCallsAndMethods) {
    {
        Parsed p("#[a] async move { x; y }", expression);
        ast::BlockExpr block = ast::BlockExpr::cast(p.get());
        EXPECT_TRUE(block.async_token());
        EXPECT_TRUE(block.move_token());
        EXPECT_FALSE(block.unsafe_token());
        ASSERT_EQ(block.attrs().size(), 1u);
        // The attribute can be read through the general expression view as well as through the
        // block view.
        EXPECT_EQ(ast::Expr::cast(p.get()).attrs().size(), 1u);
        EXPECT_EQ(block.block().stmts().size(), 2u);
    }
    // Two reasons for an empty result are mixed here. Some rows are blocks without `async`, while
    // `async || x` is a closure and `f(async {})` is a call whose argument is the async block. The
    // cast sees only the outermost expression.
    for (const char* not_async : {"{ x }", "unsafe { x }", "async || x", "'a: { x }", "f(async {})"}) {
        Parsed p(not_async, expression);
        EXPECT_FALSE(ast::BlockExpr::cast(p.get()).async_token()) << not_async;
    }
    {
        Parsed p("::std::boxed::Box::pin(async { 1 }, b)", expression);
        ast::CallExpr call = ast::CallExpr::cast(p.get());
        ast::Path path = call.callee().as<ast::PathExpr>().path();
        ASSERT_TRUE(path);
        // `text()` omits the leading `::`, so `has_leading_colon()` is the way to tell `::std`
        // from `std`.
        EXPECT_EQ(path.text(), "std::boxed::Box::pin");
        EXPECT_TRUE(path.has_leading_colon());
        ast::ViewList<ast::Expr> args = call.arg_list().args();
        ASSERT_EQ(args.size(), 2u);
        EXPECT_TRUE(args[0].as<ast::BlockExpr>().async_token());
        EXPECT_EQ(args[1].as<ast::PathExpr>().path().text(), "b");
    }
    {
        Parsed p("a.run::<T>(x, y)", expression);
        // Method calls and plain calls are separate kinds, so code that looks for calls has to try
        // both views.
        EXPECT_FALSE(ast::CallExpr::cast(p.get()));
        ast::MethodCallExpr call = ast::MethodCallExpr::cast(p.get());
        EXPECT_EQ(text(call.name()), "run");
        EXPECT_TRUE(call.turbofish());
        EXPECT_EQ(call.arg_list().args().size(), 2u);
        EXPECT_EQ(call.receiver().as<ast::PathExpr>().path().text(), "a");
    }
    {
        // Two argument groups follow one another: `(x)` belongs to the macro `m!`, and the second
        // group makes a call with that macro as its callee. `args()` on the macro keeps its
        // parentheses in the text.
        Parsed p("m!(x)(S { a })", expression);
        ast::CallExpr call = ast::CallExpr::cast(p.get());
        ast::Expr callee = call.callee();
        ASSERT_TRUE(callee);
        EXPECT_FALSE(callee.as<ast::PathExpr>());
        EXPECT_EQ(callee.as<ast::MacroExpr>().path().text(), "m");
        EXPECT_EQ(text(callee.as<ast::MacroExpr>().args()), "( x )");
        ast::ViewList<ast::Expr> args = call.arg_list().args();
        ASSERT_EQ(args.size(), 1u);
        EXPECT_FALSE(args[0].as<ast::PathExpr>());
        EXPECT_EQ(args[0].as<ast::StructExpr>().path().text(), "S");
    }
    {
        Parsed p("<T as Tr>::f", expression);
        ast::PathExpr path = ast::PathExpr::cast(p.get());
        EXPECT_TRUE(path.qualified_self());
        // As with types, the path covers only what follows `>::`, and `T` and `Tr` stay in the
        // qualified part.
        EXPECT_EQ(path.path().text(), "f");
    }
}

TEST(AstExpr, OperatorsFieldsClosuresAndAttributes) {
    {
        Parsed p("a <<= b", expression);
        ast::BinaryExpr binary = ast::BinaryExpr::cast(p.get());
        // The three characters come back as one operator, not as `<<` or `<` with a remainder.
        EXPECT_EQ(binary.op(), "<<=");
        EXPECT_EQ(binary.lhs().as<ast::PathExpr>().path().text(), "a");
        EXPECT_EQ(binary.rhs().as<ast::PathExpr>().path().text(), "b");
    }
    {
        // `0.1` is read as a single literal, as a float would be. The result is one field access
        // on `x` with the text "0.1", not an access to 1 nested over an access to 0, and callers
        // must expect both digits in one token.
        Parsed p("x.0.1", expression);
        ast::FieldExpr field = ast::FieldExpr::cast(p.get());
        EXPECT_EQ(text(field.field()), "0.1");
        EXPECT_EQ(field.base().as<ast::PathExpr>().path().text(), "x");
    }
    {
        Parsed p("async move |a, b: u8| a", expression);
        ast::ClosureExpr closure = ast::ClosureExpr::cast(p.get());
        EXPECT_TRUE(closure.async_token());
        EXPECT_TRUE(closure.move_token());
        ast::ViewList<ast::ClosureParam> params = closure.param_list().params();
        ASSERT_EQ(params.size(), 2u);
        // Only the second parameter has a written type. The comma separates parameters, so `a`
        // does not share it.
        EXPECT_EQ(text(params[1].ty()), "u8");
        EXPECT_FALSE(closure.ret());
        EXPECT_TRUE(closure.body().as<ast::PathExpr>());
    }
    {
        Parsed p("#[a] (1, 2)", expression);
        ast::Expr expr = ast::Expr::cast(p.get());
        EXPECT_EQ(expr.attrs().size(), 1u);
        // `without_attrs()` gives the expression beneath its attributes, and its kind is the
        // tuple's own.
        ast::Expr inner = expr.without_attrs();
        EXPECT_EQ(inner.kind(), NodeKind::TupleExpr);
        EXPECT_EQ(inner.as<ast::TupleExpr>().elements().size(), 2u);
        // An expression without attributes is its own.
        EXPECT_EQ(inner.without_attrs().node(), inner.node());
    }
    {
        Parsed p("-x as u8", expression);
        ast::CastExpr cast = ast::CastExpr::cast(p.get());
        EXPECT_EQ(text(cast.ty()), "u8");
        // Unary minus binds tighter than `as`, so the cast's operand is `-x`, and `x` lies one
        // level below that.
        EXPECT_TRUE(cast.operand().as<ast::PrefixExpr>().operand().as<ast::PathExpr>());
    }
}

// A view of the wrong kind is empty, and so is everything read from it.
TEST(AstNode, CastsToAnotherKindAreEmpty) {
    Parsed p("f(x)", expression);
    EXPECT_TRUE(ast::Expr::cast(p.get()));
    EXPECT_FALSE(ast::Pat::cast(p.get()));
    // The source is a plain call, which makes this view empty. The lines below check one accessor
    // of each result type: a view is empty, a token pointer is null and a list has no entries.
    ast::MethodCallExpr wrong = ast::MethodCallExpr::cast(p.get());
    EXPECT_FALSE(wrong);
    EXPECT_FALSE(wrong.receiver());
    EXPECT_EQ(wrong.name(), nullptr);
    EXPECT_TRUE(wrong.arg_list().args().empty());
    EXPECT_TRUE(wrong.children().empty());
    // A default-constructed view behaves like a failed cast, and accessors that return text give
    // an empty string.
    EXPECT_EQ(ast::BinaryExpr().op(), "");
    EXPECT_EQ(ast::Path().text(), "");
    EXPECT_FALSE(ast::Block().tail_expr());
}

}  // namespace
}  // namespace vexil
