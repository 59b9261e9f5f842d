/*
 * Checks the type parser against tables of source text: accepted types by their compact tree,
 * printed tokens and span, rejected ones by message and place. Most tests go through whole_type,
 * which requires the type to use up the input; the test of types without bounds drives a
 * ParseStream itself to see what is left over. Further tests cover invisible groups, nesting
 * limits and long lists. The last ones take a parsed tree from type_of and try the node
 * constructors and the mutable walk, through visitors that replace types or collect names. The
 * tests share just constant tables, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "syntax/paths.h"
#include "syntax/ast.h"
#include "syntax/types.h"
#include "syntax_test_util.h"

namespace vexil {
namespace {

using syntax_test::compact;
using syntax_test::failure;
using syntax_test::parse_all;
using syntax_test::Source;

// Tokens left after the type make the result a failure, which is how `&dyn A + B` is rejected at
// its `+` even though `&dyn A` alone is a type.
Result<NodeBox> whole_type(const Source& src) {
    return parse_all(src, [](ParseStream& s) { return parse_type(s); });
}

// The shape is the full output of compact(), with nothing shortened: the length of `[u8; 4]`
// appears as `LitExpr[4]`.
struct ShapeCase {
    const char* source;
    const char* shape;
};

// Every form of type, with the tree it gives. Each also prints back to its own tokens
// and its node's span covers the whole text.
const ShapeCase type_shapes[] = {
    {"u8", "PathType[Path[$u8]]"},
    {"::std::vec::Vec<u8>",
     "PathType[Path[:: $std :: $vec :: PathSegment[$Vec GenericArgList[< TypeArg[PathType[Path[$u8]]] >]]]]"},
    {"Vec::<u8>", "PathType[Path[PathSegment[$Vec GenericArgList[::< TypeArg[PathType[Path[$u8]]] >]]]]"},
    {"Vec<u8>::Item", "PathType[Path[PathSegment[$Vec GenericArgList[< TypeArg[PathType[Path[$u8]]] >]] :: $Item]]"},
    {"Self::Item", "PathType[Path[$Self :: $Item]]"},
    {"crate::a::B", "PathType[Path[$crate :: $a :: $B]]"},
    {"super::super::A", "PathType[Path[$super :: $super :: $A]]"},
    {"&'a mut T", "RefType[& Lifetime['$a] mut PathType[Path[$T]]]"},
    {"&&str", "RefType[&RefType[& PathType[Path[$str]]]]"},
    {"*const T", "PtrType[* const PathType[Path[$T]]]"},
    {"*mut [u8]", "PtrType[* mut SliceType[[PathType[Path[$u8]]]]]"},
    {"[u8]", "SliceType[[PathType[Path[$u8]]]]"},
    {"[u8; 4]", "ArrayType[[PathType[Path[$u8]] ; LitExpr[4]]]"},
    {"[[u8; 2]; N * 2]",
     "ArrayType[[ArrayType[[PathType[Path[$u8]] ; LitExpr[2]]] ; BinaryExpr[PathExpr[Path[$N]] * LitExpr[2]]]]"},
    {"(u8)", "ParenType(PathType[Path[$u8]])"},
    {"(u8,)", "TupleType(PathType[Path[$u8]] ,)"},
    {"()", "TupleType()"},
    {"(A, B,)", "TupleType(PathType[Path[$A]] , PathType[Path[$B]] ,)"},
    {"!", "NeverType[!]"},
    {"_", "InferType[_]"},
    {"impl Iterator<Item = u8> + Send",
     "ImplTraitType[impl TypeBoundList[TypeBound[Path[PathSegment[$Iterator GenericArgList[< "
     "AssocTypeArg[$Item = PathType[Path[$u8]]] >]]]] + TypeBound[Path[$Send]]]]"},
    {"impl Sized + use<'a, T>",
     "ImplTraitType[impl TypeBoundList[TypeBound[Path[$Sized]] + TypeBound[UseBoundArgs[use < Lifetime['$a] , $T "
     ">]]]]"},
    // `->` of `Fn` sugar takes a type without bounds: `+ Send` is the next bound.
    {"impl Fn() -> u8 + Send",
     "ImplTraitType[impl TypeBoundList[TypeBound[Path[PathSegment[$Fn ParenthesizedArgs() RetType[-> "
     "PathType[Path[$u8]]]]]] + TypeBound[Path[$Send]]]]"},
    {"dyn Fn(u8, u16) -> u32 + Send + 'static",
     "DynTraitType[dyn TypeBoundList[TypeBound[Path[PathSegment[$Fn ParenthesizedArgs(PathType[Path[$u8]] , "
     "PathType[Path[$u16]]) RetType[-> PathType[Path[$u32]]]]]] + TypeBound[Path[$Send]] + "
     "TypeBound[Lifetime['$static]]]]"},
    {"dyn for<'a> Fn(&'a u8) + Send",
     "DynTraitType[dyn TypeBoundList[TypeBound[ForBinder[for GenericParamList[< LifetimeParam[Lifetime['$a]] >]] "
     "Path[PathSegment[$Fn ParenthesizedArgs(RefType[& Lifetime['$a] PathType[Path[$u8]]])]]] + "
     "TypeBound[Path[$Send]]]]"},
    {"Box<dyn Fn() -> u8 + Send>",
     "PathType[Path[PathSegment[$Box GenericArgList[< TypeArg[DynTraitType[dyn TypeBoundList[TypeBound[Path["
     "PathSegment[$Fn ParenthesizedArgs() RetType[-> PathType[Path[$u8]]]]]] + TypeBound[Path[$Send]]]]] >]]]]"},
    // Bare trait objects: a path, a parenthesised path, a lifetime or a binder first.
    {"Box<Trait + Send>",
     "PathType[Path[PathSegment[$Box GenericArgList[< TypeArg[DynTraitType[TypeBoundList[TypeBound[Path[$Trait]] + "
     "TypeBound[Path[$Send]]]]] >]]]]"},
    {"A<B<u8> + Send>",
     "PathType[Path[PathSegment[$A GenericArgList[< TypeArg[DynTraitType[TypeBoundList[TypeBound[Path[PathSegment["
     "$B GenericArgList[< TypeArg[PathType[Path[$u8]]] >]]]] + TypeBound[Path[$Send]]]]] >]]]]"},
    {"&(Trait + 'a)",
     "RefType[& ParenType(DynTraitType[TypeBoundList[TypeBound[Path[$Trait]] + TypeBound[Lifetime['$a]]]])]"},
    {"T<(Trait) + Send>",
     "PathType[Path[PathSegment[$T GenericArgList[< TypeArg[DynTraitType[TypeBoundList[TypeBound(Path[$Trait]) + "
     "TypeBound[Path[$Send]]]]] >]]]]"},
    {"Box<'a + Trait>",
     "PathType[Path[PathSegment[$Box GenericArgList[< TypeArg[DynTraitType[TypeBoundList[TypeBound[Lifetime['$a]] + "
     "TypeBound[Path[$Trait]]]]] >]]]]"},
    {"for<'a> Fn(&'a u8)",
     "DynTraitType[TypeBoundList[TypeBound[ForBinder[for GenericParamList[< LifetimeParam[Lifetime['$a]] >]] "
     "Path[PathSegment[$Fn ParenthesizedArgs(RefType[& Lifetime['$a] PathType[Path[$u8]]])]]]]]"},
    {"(dyn Trait)", "ParenType(DynTraitType[dyn TypeBoundList[TypeBound[Path[$Trait]]]])"},
    // Function pointers.
    {"for<'a> unsafe extern \"C\" fn(x: u8, ...) -> u8",
     "FnPtrType[ForBinder[for GenericParamList[< LifetimeParam[Lifetime['$a]] >]] unsafe Abi[extern \"C\"] fn "
     "ParamList(Param[$x : PathType[Path[$u8]]] , VariadicParam[...]) RetType[-> PathType[Path[$u8]]]]"},
    {"fn(#[attr] x: u8, _: u16, u32,)",
     "FnPtrType[fn ParamList(Param[Attr[# [ attr ]] $x : PathType[Path[$u8]]] , Param[_ : PathType[Path[$u16]]] , "
     "Param[PathType[Path[$u32]]] ,)]"},
    {"unsafe extern \"C\" fn(u8, #[cfg(x)] args: ...)",
     "FnPtrType[unsafe Abi[extern \"C\"] fn ParamList(Param[PathType[Path[$u8]]] , VariadicParam[Attr[# [ cfg ( x ) "
     "]] $args : ...])]"},
    {"extern fn()", "FnPtrType[Abi[extern] fn ParamList()]"},
    {"unsafe fn() -> !", "FnPtrType[unsafe fn ParamList() RetType[-> NeverType[!]]]"},
    {"fn() -> fn() -> u8", "FnPtrType[fn ParamList() RetType[-> FnPtrType[fn ParamList() RetType[-> PathType[Path[$u8]]]]]]"},
    // Macros and qualified paths.
    {"m!(a b c)", "MacroType[Path[$m] ! ( a b c )]"},
    {"a::m![x]", "MacroType[Path[$a :: $m] ! [ x ]]"},
    {"<T as Trait>::Assoc", "PathType[QualifiedSelf[< PathType[Path[$T]] as Path[$Trait] >] Path[:: $Assoc]]"},
    {"<T>::f", "PathType[QualifiedSelf[< PathType[Path[$T]] >] Path[:: $f]]"},
    {"<[T]>::len", "PathType[QualifiedSelf[< SliceType[[PathType[Path[$T]]]] >] Path[:: $len]]"},
    {"<Vec<T> as IntoIterator>::Item",
     "PathType[QualifiedSelf[< PathType[Path[PathSegment[$Vec GenericArgList[< TypeArg[PathType[Path[$T]]] >]]]] as "
     "Path[$IntoIterator] >] Path[:: $Item]]"},
    {"Option<<T as A>::B>",
     "PathType[Path[PathSegment[$Option GenericArgList[<TypeArg[PathType[QualifiedSelf[< PathType[Path[$T]] as "
     "Path[$A] >] Path[:: $B]]] >]]]]"},
};

TEST(SyntaxTypes, EveryFormParsesToItsShapeAndPrintsBack) {
    for (const ShapeCase& c : type_shapes) {
        // Adds the row's source to the message of any check that fails in this pass of the loop,
        // so the checks themselves need not repeat it.
        SCOPED_TRACE(c.source);
        Source src(c.source);
        ASSERT_TRUE(src.ok) << src.lex_error;
        Result<NodeBox> r = whole_type(src);
        // The lines below dereference the Result, so a failed parse has to end the test here.
        ASSERT_TRUE(r.ok()) << failure(src, r);
        EXPECT_EQ(compact(**r), c.shape);
        // Holds for the outermost node of the tree, whatever form it took: a parser for a new form
        // has to return a kind that is_type_kind knows.
        EXPECT_TRUE(is_type_kind((*r)->kind));
        EXPECT_TRUE(syntax_test::round_trips(src, **r));
        // The rows have no blanks at either end, so the text under the span must equal the whole
        // source. For `(A, B,)` that means the span takes in both parentheses, not just the
        // elements.
        EXPECT_EQ(src.text_of((*r)->span()), c.source);
    }
}

struct FailCase {
    const char* source;
    // The place is `call-site` when the whole input has run out, as there is no token left to
    // name.
    const char* failure;  // "message @ line:col"
};

// Where the input ends depends on what is open. `[u8; ]` runs out inside a bracket group and is
// reported at the `]`, column 6, whereas `Vec<u8` is reported at `call-site`, because `<` is plain
// punctuation and opens no group. The return type in `fn() -> u8 + Send` takes no bounds, so the
// `+` at column 12 is left over.
const FailCase type_failures[] = {
    {"*u8", "expected `mut` or `const` keyword in raw pointer type @ 1:2"},
    // A reference takes a type without bounds: the `+` is left over.
    {"&dyn A + B", "unexpected token @ 1:8"},
    {"&impl A + B", "unexpected token @ 1:9"},
    {"fn() -> u8 + Send", "unexpected token @ 1:12"},
    {"(u8 u8)", "unexpected token, expected `)` @ 1:5"},
    {"[u8 x]", "unexpected token, expected `]` @ 1:5"},
    {"[u8; 4 4]", "unexpected token, expected `]` @ 1:8"},
    {"[u8; ]", "unexpected end of input, expected expression @ 1:6"},
    {"(u8, =)", "expected type, found `=` @ 1:6"},
    {"=", "expected type, found `=` @ 1:1"},
    {"1", "expected type, found `1` @ 1:1"},
    {"type", "expected type, found keyword `type` @ 1:1"},
    {"{}", "expected type, found `{` @ 1:1"},
    {"Vec<fn>", "expected parentheses @ 1:7"},
    {"fn", "unexpected end of input, expected parentheses @ call-site"},
    {"&mut", "unexpected end of input, expected type @ call-site"},
    {"&'a", "unexpected end of input, expected type @ call-site"},
    {"impl", "unexpected end of input, expected trait bound @ call-site"},
    {"Box<dyn>", "expected trait bound, found `>` @ 1:8"},
    {"Vec<u8", "unexpected end of input, expected `,` or `>` @ call-site"},
    {"for u8", "expected `<` @ 1:5"},
    {"for<'a>", "unexpected end of input, expected identifier @ call-site"},
    {"<T as>::f", "expected identifier, found `>` @ 1:6"},
    {"<T>", "unexpected end of input, expected `::` @ call-site"},
    {"<T u8>::f", "expected `as` or `>` @ 1:4"},
    {"unsafe u8", "expected `fn` @ 1:8"},
    {"fn(u8 u8)", "unexpected token, expected `)` @ 1:7"},
    {"fn(..., u8)", "unexpected token, expected `)` @ 1:7"},
    {"Fn(u8) ->", "unexpected end of input, expected type @ call-site"},
    {"a::", "unexpected end of input, expected identifier @ call-site"},
    {"a::fn", "expected identifier, found keyword `fn` @ 1:4"},
    {"impl Sized + use<'a, 1>", "expected one of: lifetime, identifier, `>` @ 1:22"},
};

TEST(SyntaxTypes, MalformedTypesFailAtTheOffendingToken) {
    for (const FailCase& c : type_failures) {
        SCOPED_TRACE(c.source);
        Source src(c.source);
        ASSERT_TRUE(src.ok) << src.lex_error;
        // Message and place are compared together, and EXPECT lets the other rows run after a
        // mismatch.
        EXPECT_EQ(failure(src, whole_type(src)), c.failure);
    }
}

TEST(SyntaxTypes, TypeWithoutBoundsStopsBeforePlusAndComparison) {
    // What follows a cast's type in an expression is left to the expression.
    struct Case {
        const char* source;
        const char* shape;
        // The tokens the parser must leave untouched, in the spacing to_string gives them.
        const char* rest;
    } cases[] = {
        {"u8 + 1", "PathType[Path[$u8]]", "+ 1"},
        {"u8 != 3", "PathType[Path[$u8]]", "!= 3"},
        // `<=` is a comparison, where `<` would open generic arguments.
        {"u64 <= y", "PathType[Path[$u64]]", "<= y"},
        {"a::B<u8> <= y", "PathType[Path[$a :: PathSegment[$B GenericArgList[< TypeArg[PathType[Path[$u8]]] >]]]]", "<= y"},
        {"impl A + B", "ImplTraitType[impl TypeBoundList[TypeBound[Path[$A]]]]", "+ B"},
        {"dyn A + B", "DynTraitType[dyn TypeBoundList[TypeBound[Path[$A]]]]", "+ B"},
        {"&'a T + Send", "RefType[& Lifetime['$a] PathType[Path[$T]]]", "+ Send"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Source src(c.source);
        // The stream is built by hand because whole_type would report the leftover tokens as an
        // error, and here they are the point of the test.
        ParseStream input(src.tokens);
        Result<NodeBox> r = parse_type_no_bounds(input);
        ASSERT_TRUE(r.ok()) << r.error().first_text();
        EXPECT_EQ(compact(**r), c.shape);
        // `impl A + B` has to stop with `+ B` unread, although parse_type would take `B` as a
        // second bound. For `u64 <= y` the `<` must not have been consumed in a try at generic
        // arguments, or the rest would begin with `=`.
        EXPECT_EQ(to_string(input.remaining()), c.rest);
    }
}

TEST(SyntaxTypes, InvisibleGroupsHoldTypes) {
    // `Vec<$t>` with `$t` = `&'a u8`, and `$t` alone, as a declarative macro passes them.
    Source inner("&'a u8");
    // An invisible group has no spelling in Rust source, so the stream is put together token by
    // token, with the lexed `&'a u8` as the contents of the group.
    TokenStreamBuilder b;
    b.ident("Vec", Span::call_site());
    b.punct('<', Spacing::Alone, Span::call_site());
    b.group(Delimiter::None, inner.tokens, Span::call_site());
    b.punct('>', Spacing::Alone, Span::call_site());
    TokenStream tokens = b.finish();
    // parse_whole takes the tokens directly; these were built here and are not those of a Source,
    // which whole_type would need.
    Result<NodeBox> r = parse_whole<NodeBox>(tokens, Span::call_site(), [](ParseStream& s) { return parse_type(s); });
    ASSERT_TRUE(r.ok()) << r.error().first_text();
    // The escaped bytes are the UTF-8 form of the `«` and `»` that compact() prints for a group
    // without a delimiter. The argument must be a GroupType around the reference, not the bare
    // RefType.
    EXPECT_EQ(compact(**r),
              "PathType[Path[PathSegment[$Vec GenericArgList[< TypeArg[GroupType\xC2\xAB"
              "RefType[& Lifetime['$a] PathType[Path[$u8]]]\xC2\xBB] >]]]]");
    // The invisible group itself has to be printed back, not just its contents; dropping it would
    // give a different token stream.
    EXPECT_TRUE(same_tokens(to_tokens(**r), tokens));

    // An invisible group holding something that is no type fails inside the group.
    Source bad("fn");
    TokenStreamBuilder b2;
    b2.group(Delimiter::None, bad.tokens, Span::call_site());
    Result<NodeBox> r2 =
        parse_whole<NodeBox>(b2.finish(), Span::call_site(), [](ParseStream& s) { return parse_type(s); });
    ASSERT_FALSE(r2.ok());
    // `fn` starts a function pointer type, so the parser goes on to look for parentheses and meets
    // the end of the group's contents.
    EXPECT_EQ(r2.error().first_text(), "unexpected end of input, expected parentheses");
}

TEST(SyntaxTypes, NestingPastTheBoundFailsCleanly) {
    // Repeats open, then the innermost `u8`, then close as many times: nested(2, "Vec<", ">")
    // gives `Vec<Vec<u8>>`. For prefix forms such as `&` close is empty.
    auto nested = [](int depth, const std::string& open, const std::string& close) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += open;
        s += "u8";
        for (int i = 0; i < depth; ++i) s += close;
        return s;
    };
    // The forms that must pass at 2,000 rounds include `(` with `,)`, which nests tuples, and the
    // `Box<dyn Fn(` row, where one round adds a path, a trait object and an argument list. At
    // 100,000 rounds the expected result is an error, not an exhausted stack.
    struct Case {
        std::string source;
        bool ok;
    } cases[] = {
        {nested(2000, "&", ""), true},
        {nested(2000, "Vec<", ">"), true},
        {nested(2000, "(", ",)"), true},
        {nested(2000, "[", "]"), true},
        {nested(2000, "*const ", ""), true},
        {nested(2000, "fn() -> ", ""), true},
        {nested(2000, "Box<dyn Fn(", ") -> u8>"), true},
        {nested(100000, "&", ""), false},
        {nested(100000, "Vec<", ">"), false},
        {nested(100000, "[", "]"), false},
        {nested(100000, "(", ")"), false},
        {nested(100000, "*const ", ""), false},
    };
    for (const Case& c : cases) {
        // Shows the first 20 characters, enough to tell the form; the sources run up to hundreds
        // of thousands of characters.
        SCOPED_TRACE(c.source.substr(0, 20));
        Source src(c.source);
        ASSERT_TRUE(src.ok);
        test::on_deep_stack([&] {
            // The Result is local to the lambda, so the nested tree is both built and destroyed on
            // the deep stack. Keeping it beyond the lambda would move its destruction to the
            // ordinary one.
            Result<NodeBox> r = whole_type(src);
            EXPECT_EQ(r.ok(), c.ok);
            if (!r.ok()) {
                // Read only after ok() has returned false. The exact text matters, since another
                // error would mean that the parse stopped for a reason other than the depth.
                EXPECT_EQ(r.error().first_text(), "this code is nested too deeply to be parsed");
            }
        });
    }
}

// The elements of a list are siblings, so 5,000 of them must not add up towards the nesting limit.
// A parser that went one level deeper for each element or bound would fail here.
TEST(SyntaxTypes, LongFlatListsAreNotNesting) {
    std::string tuple = "(", bounds = "dyn A", params = "fn(";
    for (int i = 0; i < 5000; ++i) {
        tuple += "u8, ";
        bounds += " + B";
        params += "u8, ";
    }
    // The loop leaves a comma after the last element, so the tuple and the parameter list also end
    // in a trailing comma. The bounds need no closing token.
    tuple += ")";
    params += ")";
    for (const std::string& text : {tuple, bounds, params}) {
        Source src(text);
        Result<NodeBox> r = whole_type(src);
        ASSERT_TRUE(r.ok()) << failure(src, r);
        // No shape is written out for lists this long; comparing the tokens shows that none of the
        // elements was lost.
        EXPECT_TRUE(syntax_test::round_trips(src, **r));
    }
}

// ---- Accessors ------------------------------------------------------------------

NodeBox type_of(const Source& src) {
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value.
    Result<NodeBox> r = whole_type(src);
    EXPECT_TRUE(r.ok()) << failure(src, r);
    // After a failed parse the caller gets an empty tuple type instead of a null box, so it can go
    // on using the node while the test is already marked as failed.
    return r.ok() ? std::move(r).value() : make_node(NodeKind::TupleType);
}

TEST(SyntaxTypes, NewInferAndPathTypes) {
    Source src("x");
    // Borrows the span of the token `x`, so that the check below compares a real place in a source
    // with the one the new node reports.
    Span span = (*src.tokens.begin()).span();
    NodeBox infer = make_infer_type(span);
    EXPECT_EQ(compact(*infer), "InferType[_]");
    EXPECT_EQ(infer->span(), span);

    Source foo("crate::Foo<'a>");
    NodeBox original = type_of(foo);
    // Passes the path's node from inside the original PathType; the constructor wraps it in a new
    // PathType.
    NodeBox made = make_path_type(ast::PathType::cast(original.get()).path().syntax());
    EXPECT_TRUE(structurally_equal(*made, *original));
    // structurally_equal ignores spans, so keeping the source position needs a check of its own.
    EXPECT_EQ(made->first_span(), original->first_span());
    // A copy: changing the original leaves it alone.
    original->children.clear();
    // Had the new node shared children with the original, the path would now print as empty. The
    // blanks between the tokens come from to_string, not from the source.
    EXPECT_EQ(to_string(to_tokens(*made)), "crate :: Foo < 'a >");
}

// Replaces every `impl Trait` by `_` carrying the replaced node's span, not looking inside.
struct Eraser : MutVisitor {
    // The visitor receives the element that holds the node, not the node itself, which is what
    // lets it put another node in the same place.
    Walk visit_type(Element& type) override {
        // The cast gives a false value for any other kind of type; the walk then goes on into its
        // children, where an `impl` may still be found.
        if (!ast::ImplTraitType::cast(&type.node())) return Walk::Descend;
        // Taken before set_node, since afterwards type.node() is the new `_` and the old span is
        // out of reach.
        Span span = type.node().span();
        type.set_node(make_infer_type(span));
        // The old children are gone from the tree. Skipping is also why `impl Iterator<Item = impl
        // Display>` ends as one `_`.
        return Walk::Skip;
    }
};

TEST(SyntaxTypes, TheWalkReachesEveryNestedType) {
    struct Case {
        const char* source;
        // The expected text is what to_string prints: tokens stand apart except for a joint pair,
        // so the `>>` in `Vec<impl B>>` stays together.
        const char* erased;
    } cases[] = {
        {"impl Iterator<Item = u8>", "_"},
        {"Result<impl Display, E>", "Result < _ , E >"},
        {"(impl A, Vec<impl B>)", "( _ , Vec < _ > )"},
        {"&'a impl Trait", "& 'a _"},
        {"impl Iterator<Item = impl Display>", "_"},
        {"Box<dyn Iterator<Item = impl A> + Send>", "Box < dyn Iterator < Item = _ > + Send >"},
        {"Box<dyn Fn(impl A) -> Vec<impl B>>", "Box < dyn Fn ( _ ) -> Vec < _ >>"},
        {"fn(x: impl A) -> *const impl B", "fn ( x : _ ) -> * const _"},
        {"<impl A as Trait<impl B>>::C", "< _ as Trait < _ >>:: C"},
        {"[(impl A)]", "[ ( _ ) ]"},
        {"Foo<Item<'a> = impl A, X: Tr<impl B>>", "Foo < Item < 'a > = _ , X : Tr < _ >>"},
        {"for<'a> fn(&'a impl A)", "for < 'a > fn ( & 'a _ )"},
        // Types in expressions inside the type: a cast in an array length.
        {"[impl A; x as Vec<impl B>]", "[ _ ; x as Vec < _ > ]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Source src(c.source);
        NodeBox ty = type_of(src);
        Eraser eraser;
        // The walk gets the owning NodeBox because the root may be replaced as well: in the first
        // row the whole type is an `impl` and ends as `_`.
        walk_mut(ty, eraser);
        EXPECT_EQ(to_string(to_tokens(*ty)), c.erased);
    }
    // The `_` takes the whole replaced node's span.
    Source src("Vec<impl Foo + Bar>");
    NodeBox ty = type_of(src);
    Eraser eraser;
    walk_mut(ty, eraser);
    TokenStream out = to_tokens(*ty);
    // Copied into a vector so that tokens can be picked by index: `Vec`, `<`, `_`, `>`.
    std::vector<TokenTree> trees(out.begin(), out.end());
    // Guards the index 2 used below; with fewer tokens the test stops here.
    ASSERT_EQ(trees.size(), 4u);
    EXPECT_EQ(trees[2].text(), "_");
    // The span has to run from `impl` to `Bar`, columns 5 to 18 of the source, so a message about
    // the `_` can point at everything it replaced.
    EXPECT_EQ(src.text_of(trees[2].span()), "impl Foo + Bar");
}

// Collects the name tokens the walk reaches.
struct Names : MutVisitor {
    // Names in the order the walk meets them, parted by single blanks and repeated as often as
    // they occur.
    std::string seen;
    void visit_ident(Element& ident) override {
        if (!seen.empty()) seen += ' ';
        seen += std::string_view(ident.token().text());
    }
};

TEST(SyntaxTypes, NamesInTypesAreNameTokens) {
    // Path segments, lifetimes and parameter names are names; keywords are not.
    Source src("for<'a> fn(x: &'a ::std::Vec<T>, _: dyn Tr<Item = u8>) -> <Self as A>::B");
    // The type mixes a binder, a named and an unnamed parameter, a path with leading `::`, an
    // associated type and a qualified path, so names turn up in many kinds of node.
    NodeBox ty = type_of(src);
    Names names;
    walk_mut(ty, names);
    // A lifetime adds its name without the quote, which is a separate punctuation token, so `'a`
    // shows up as `a` in the binder and again in the reference. `Self` counts as a name, being a
    // path segment; the `_` of the second parameter does not. The result is in source order.
    EXPECT_EQ(names.seen, "a x a std Vec T Tr Item u8 Self A B");
}

}  // namespace
}  // namespace vexil
