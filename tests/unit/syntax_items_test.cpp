// Items, signatures and source files: tree shapes, round trips, errors, the views
// the code generator reads, and the item-start test used by statements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "syntax/items.h"
#include "tokens/token.h"
#include "syntax/tree.h"
#include "tokens/edition.h"

#include "syntax_test_util.h"
#include "test_util.h"

namespace vexil {
namespace {

// Lexed with the span table kept, so that positions read back; spans not joined.
struct Lexed : test::Source {
    explicit Lexed(const std::string& source) : Source(source, test::Joining::Off) {}
};

bool is_own_kind(NodeKind k) {
    switch (k) {
        case NodeKind::SourceFile: case NodeKind::Fn: case NodeKind::Signature: case NodeKind::Abi:
        case NodeKind::ParamList: case NodeKind::Param: case NodeKind::SelfParam: case NodeKind::VariadicParam:
        case NodeKind::Struct: case NodeKind::Enum: case NodeKind::Union: case NodeKind::VariantList:
        case NodeKind::Variant: case NodeKind::RecordFieldList: case NodeKind::RecordField:
        case NodeKind::TupleFieldList: case NodeKind::TupleField: case NodeKind::Discriminant:
        case NodeKind::Trait: case NodeKind::TraitAlias: case NodeKind::Impl: case NodeKind::AssocItemList:
        case NodeKind::Module: case NodeKind::ItemList: case NodeKind::Use: case NodeKind::UseTree:
        case NodeKind::UseTreeList: case NodeKind::Const: case NodeKind::Static: case NodeKind::TypeAlias:
        case NodeKind::ExternCrate: case NodeKind::ExternBlock: case NodeKind::ExternItemList:
        case NodeKind::MacroCall: case NodeKind::MacroRules: case NodeKind::Rename:
            return true;
        default:
            return false;
    }
}

// Compact shape: item-grammar nodes as `Kind{children}`, their tokens as text (names
// as `name:x`, opaque groups as `(..)`), and the nodes of the other grammars (types,
// expressions, patterns, paths, attributes...) as `Kind<their tokens>`, so that these
// expectations do not depend on how those grammars shape their own nodes.
void shape(const Node& node, std::string& out) {
    out += std::string_view(node_kind_name(node.kind));
    if (!is_own_kind(node.kind)) {
        TokenStream printed = to_tokens(node);
        if (!printed.empty()) out += "<" + std::string(to_string(printed)) + ">";
        return;
    }
    out += "{";
    bool first = true;
    for (const Element& e : node.children) {
        if (!first) out += " ";
        first = false;
        if (e.is_node()) {
            shape(e.node(), out);
            continue;
        }
        const TokenTree& t = e.token();
        if (t.is_group()) {
            switch (t.delimiter()) {
                case Delimiter::Parenthesis: out += "(..)"; break;
                case Delimiter::Brace: out += "{..}"; break;
                case Delimiter::Bracket: out += "[..]"; break;
                case Delimiter::None: out += "<none>"; break;
            }
        } else if (e.role() == TokenRole::Name) {
            out += "name:" + std::string(to_string(t));
        } else {
            out += std::string_view(to_string(t));
        }
    }
    out += "}";
}

std::string shape_of(const Node& node) {
    std::string out;
    shape(node, out);
    return out;
}

// Parses `source` as a whole file; gives the shape of its single item (or of the file
// when it holds several or none), or "error: message @line:col".
std::string parse_shape(const std::string& source, bool* round_trips = nullptr) {
    Lexed lexed(source);
    if (!lexed.lex_error.empty()) return "lex error: " + lexed.lex_error;
    Result<NodeBox> file = parse_file(lexed.tokens);
    if (!file.ok()) return "error: " + std::string(file.error().first_text()) + " @" + lexed.where(file.error().first_span());
    test::expect_declared_shapes(lexed, *file.value());
    if (round_trips) *round_trips = same_tokens(to_tokens(*file.value()), lexed.tokens);
    const Node& root = *file.value();
    if (root.children.size() == 1 && root.children[0].is_node()) return shape_of(root.children[0].node());
    return shape_of(root);
}

struct ShapeCase {
    const char* source;
    const char* shape;
};

class ItemShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ItemShapes, ParsesToShapeAndPrintsBackItsTokens) {
    bool round_trips = false;
    EXPECT_EQ(parse_shape(GetParam().source, &round_trips), GetParam().shape) << GetParam().source;
    EXPECT_TRUE(round_trips) << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(Functions, ItemShapes, ::testing::Values(
    ShapeCase{"fn f() {}",
              "Fn{Visibility Signature{fn name:f ParamList{}} Block<{}>}"},
    ShapeCase{"pub(crate) const async unsafe extern \"C\" fn f() -> u8 { 1 }",
              "Fn{Visibility<pub ( crate )> Signature{const async unsafe Abi{extern \"C\"} fn name:f "
              "ParamList{} RetType<-> u8>} Block<{ 1 }>}"},
    ShapeCase{"extern fn f() {}",
              "Fn{Visibility Signature{Abi{extern} fn name:f ParamList{}} Block<{}>}"},
    ShapeCase{"safe fn f();",
              "Fn{Visibility Signature{safe fn name:f ParamList{}} ;}"},
    ShapeCase{"#[inline] #[cfg(x)] fn f<T: Copy, 'a>(x: T, y: &'a u8,) where T: Send {}",
              "Fn{Attr<# [ inline ]> Attr<# [ cfg ( x ) ]> Visibility Signature{fn name:f GenericParamList<< T : Copy , "
              "'a >> ParamList{Param{IdentPat<x> : PathType<T>} , Param{IdentPat<y> : RefType<& 'a "
              "u8>} ,} WhereClause<where T : Send>} Block<{}>}"},
    ShapeCase{"fn f((a, b): (u8, u8), #[attr] mut c: u8, _: ()) {}",
              "Fn{Visibility Signature{fn name:f ParamList{Param{TuplePat<( a , b )> : TupleType<( u8 , u8 "
              ")>} , Param{Attr<# [ attr ]> IdentPat<mut c> : PathType<u8>} , Param{WildcardPat<_> : "
              "TupleType<()>}}} Block<{}>}"},
    ShapeCase{"fn f(&self) {}",
              "Fn{Visibility Signature{fn name:f ParamList{SelfParam{& name:self}}} Block<{}>}"},
    ShapeCase{"fn f(&'a mut self, x: u8) {}",
              "Fn{Visibility Signature{fn name:f ParamList{SelfParam{& Lifetime<'a> mut name:self} , "
              "Param{IdentPat<x> : PathType<u8>}}} Block<{}>}"},
    ShapeCase{"fn f(self) {}",
              "Fn{Visibility Signature{fn name:f ParamList{SelfParam{name:self}}} Block<{}>}"},
    ShapeCase{"fn f(mut self) {}",
              "Fn{Visibility Signature{fn name:f ParamList{SelfParam{mut name:self}}} Block<{}>}"},
    ShapeCase{"fn f(self: Box<Self>) {}",
              "Fn{Visibility Signature{fn name:f ParamList{SelfParam{name:self : PathType<Box < Self >>}}} Block<{}>}"},
    ShapeCase{"fn f(self: &Rc<Self>) {}",
              "Fn{Visibility Signature{fn name:f ParamList{SelfParam{name:self : RefType<& Rc < Self >>}}} Block<{}>}"},
    ShapeCase{"fn f(mut self: Pin<&mut Self>) {}",
              "Fn{Visibility Signature{fn name:f ParamList{SelfParam{mut name:self : PathType<Pin <& mut Self >>}}} "
              "Block<{}>}"},
    ShapeCase{"fn f(#[a] &self) {}",
              "Fn{Visibility Signature{fn name:f ParamList{SelfParam{Attr<# [ a ]> & name:self}}} Block<{}>}"},
    ShapeCase{"unsafe extern \"C\" fn f(x: i32, ...) {}",
              "Fn{Visibility Signature{unsafe Abi{extern \"C\"} fn name:f ParamList{Param{IdentPat<x> : PathType<i32>} , "
              "VariadicParam{. . .}}} Block<{}>}"},
    ShapeCase{"unsafe extern \"C\" fn f(x: i32, mut args: ...,) {}",
              "Fn{Visibility Signature{unsafe Abi{extern \"C\"} fn name:f ParamList{Param{IdentPat<x> : PathType<i32>} , "
              "VariadicParam{IdentPat<mut args> : . . .} ,}} Block<{}>}"},
    // rustc's parser leaves a misplaced `...` for the compiler to refuse.
    ShapeCase{"fn f(x: u8, ..., y: u8);",
              "Fn{Visibility Signature{fn name:f ParamList{Param{IdentPat<x> : PathType<u8>} , VariadicParam{. . .} , "
              "Param{IdentPat<y> : PathType<u8>}}} ;}"},
    ShapeCase{"fn r#match(r#type: u8) {}",
              "Fn{Visibility Signature{fn name:r#match ParamList{Param{IdentPat<r#type> : PathType<u8>}}} Block<{}>}"}));

INSTANTIATE_TEST_SUITE_P(DataTypes, ItemShapes, ::testing::Values(
    ShapeCase{"struct S;", "Struct{Visibility struct name:S ;}"},
    ShapeCase{"pub struct S(pub u8, pub(crate) String, Vec<T>);",
              "Struct{Visibility<pub> struct name:S TupleFieldList{TupleField{Visibility<pub> PathType<u8>} , "
              "TupleField{Visibility<pub ( crate )> PathType<String>} , TupleField{Visibility PathType<Vec < T >>}} ;}"},
    ShapeCase{"struct S<T>(T) where T: Copy;",
              "Struct{Visibility struct name:S GenericParamList<< T >> TupleFieldList{TupleField{Visibility PathType<T>}} "
              "WhereClause<where T : Copy> ;}"},
    ShapeCase{"struct S<T> where T: Copy { #[serde(skip)] pub a: T, b: u8, }",
              "Struct{Visibility struct name:S GenericParamList<< T >> WhereClause<where T : Copy> "
              "RecordFieldList{RecordField{Attr<# [ serde ( skip ) ]> Visibility<pub> name:a : "
              "PathType<T>} , RecordField{Visibility name:b : PathType<u8>} ,}}"},
    ShapeCase{"struct S {}", "Struct{Visibility struct name:S RecordFieldList{}}"},
    ShapeCase{"struct S<T> where T: X;",
              "Struct{Visibility struct name:S GenericParamList<< T >> WhereClause<where T : X> ;}"},
    ShapeCase{"enum E { A, #[default] B(u8, u16), C { x: i32 } = 3, D = 1 << 2, }",
              "Enum{Visibility enum name:E VariantList{Variant{Visibility name:A} , "
              "Variant{Attr<# [ default ]> Visibility name:B TupleFieldList{TupleField{Visibility PathType<u8>} "
              ", TupleField{Visibility PathType<u16>}}} "
              ", Variant{Visibility name:C RecordFieldList{RecordField{Visibility name:x : "
              "PathType<i32>}} Discriminant{= LitExpr<3>}} , Variant{Visibility name:D Discriminant{= BinaryExpr<1 << 2>}} ,}}"},
    ShapeCase{"enum E<T> where T: Copy {}",
              "Enum{Visibility enum name:E GenericParamList<< T >> WhereClause<where T : Copy> VariantList{}}"},
    ShapeCase{"union U<T: Copy> { a: T, b: u32 }",
              "Union{Visibility union name:U GenericParamList<< T : Copy >> "
              "RecordFieldList{RecordField{Visibility name:a : PathType<T>} , RecordField{Visibility name:b : PathType<u32>}}}"}));

INSTANTIATE_TEST_SUITE_P(TraitsAndImpls, ItemShapes, ::testing::Values(
    ShapeCase{"pub unsafe trait T<A>: Send + 'static where A: Copy { const C: u8; const D: u8 = 1; type X: Clone; "
              "type Y<'a> where Self: 'a; fn f(&self); fn g() {} m!(); }",
              "Trait{Visibility<pub> unsafe trait name:T GenericParamList<< A >> : TypeBoundList<Send + 'static> "
              "WhereClause<where A : Copy> AssocItemList{Const{Visibility const name:C : PathType<u8> ;} "
              "Const{Visibility const name:D : PathType<u8> = LitExpr<1> ;} "
              "TypeAlias{Visibility type name:X : TypeBoundList<Clone> ;} "
              "TypeAlias{Visibility type name:Y GenericParamList<< 'a >> WhereClause<where Self : 'a> ;} "
              "Fn{Visibility Signature{fn name:f ParamList{SelfParam{& name:self}}} ;} "
              "Fn{Visibility Signature{fn name:g ParamList{}} Block<{}>} MacroCall{Path<m> ! (..) ;}}}"},
    ShapeCase{"trait T: {}", "Trait{Visibility trait name:T : AssocItemList{}}"},
    ShapeCase{"trait A = B + C where Self: Sized;",
              "TraitAlias{Visibility trait name:A = TypeBoundList<B + C> WhereClause<where Self : Sized> ;}"},
    ShapeCase{"impl<T> S<T> { pub fn new() -> Self { S } }",
              "Impl{Visibility impl GenericParamList<< T >> PathType<S < T >> AssocItemList{Fn{Visibility<pub> "
              "Signature{fn name:new ParamList{} RetType<-> Self>} Block<{ S }>}}}"},
    ShapeCase{"unsafe impl<T: Send> Send for W<T> where T: Sync { type A = u8; const B: u8 = 0; }",
              "Impl{Visibility unsafe impl GenericParamList<< T : Send >> PathType<Send> for PathType<W < T >> "
              "WhereClause<where T : Sync> AssocItemList{TypeAlias{Visibility type name:A = PathType<u8> ;} "
              "Const{Visibility const name:B : PathType<u8> = LitExpr<0> ;}}}"},
    ShapeCase{"impl !Sync for S {}", "Impl{Visibility impl ! PathType<Sync> for PathType<S> AssocItemList{}}"},
    ShapeCase{"impl ! {}", "Impl{Visibility impl NeverType<!> AssocItemList{}}"},
    ShapeCase{"impl <T as Tr>::A {}", "Impl{Visibility impl PathType<< T as Tr >:: A> AssocItemList{}}"},
    ShapeCase{"impl dyn A + Send {}", "Impl{Visibility impl DynTraitType<dyn A + Send> AssocItemList{}}"},
    ShapeCase{"impl<T> X for T { default fn f() {} default type A = u8; }",
              "Impl{Visibility impl GenericParamList<< T >> PathType<X> for PathType<T> AssocItemList{"
              "Fn{Visibility default Signature{fn name:f ParamList{}} Block<{}>} "
              "TypeAlias{Visibility default type name:A = PathType<u8> ;}}}"},
    ShapeCase{"impl X for Y { #![allow(x)] }",
              "Impl{Visibility impl PathType<X> for PathType<Y> AssocItemList{Attr<#! [ allow ( x ) ]>}}"}));

INSTANTIATE_TEST_SUITE_P(ModulesAndImports, ItemShapes, ::testing::Values(
    ShapeCase{"mod m;", "Module{Visibility mod name:m ;}"},
    ShapeCase{"pub mod m { #![allow(x)] fn f() {} }",
              "Module{Visibility<pub> mod name:m ItemList{Attr<#! [ allow ( x ) "
              "]> Fn{Visibility Signature{fn name:f ParamList{}} Block<{}>}}}"},
    ShapeCase{"use a::b;", "Use{Visibility use UseTree{Path<a :: b>} ;}"},
    ShapeCase{"use ::a;", "Use{Visibility use UseTree{Path<:: a>} ;}"},
    ShapeCase{"use a::*;", "Use{Visibility use UseTree{Path<a> : : *} ;}"},
    ShapeCase{"pub use self::a as _;", "Use{Visibility<pub> use UseTree{Path<self :: a> Rename{as _}} ;}"},
    ShapeCase{"use a::{b, c::*, d as e, self, super::f, {g}};",
              "Use{Visibility use UseTree{Path<a> : : UseTreeList{UseTree{Path<b>} , UseTree{Path<c> : : *} , "
              "UseTree{Path<d> Rename{as name:e}} , UseTree{Path<self>} , UseTree{Path<super :: f>} , "
              "UseTree{UseTreeList{UseTree{Path<g>}}}}} ;}"},
    ShapeCase{"use ::{a, b};", "Use{Visibility use UseTree{: : UseTreeList{UseTree{Path<a>} , UseTree{Path<b>}}} ;}"},
    ShapeCase{"use {a, b,};", "Use{Visibility use UseTree{UseTreeList{UseTree{Path<a>} , UseTree{Path<b>} ,}} ;}"},
    ShapeCase{"use crate::a::{};", "Use{Visibility use UseTree{Path<crate :: a> : : UseTreeList{}} ;}"},
    ShapeCase{"extern crate alloc;", "ExternCrate{Visibility extern crate name:alloc ;}"},
    ShapeCase{"pub extern crate self as me;",
              "ExternCrate{Visibility<pub> extern crate name:self Rename{as name:me} ;}"},
    ShapeCase{"extern \"C\" { fn f(x: i32, ...) -> i32; static X: u8; static mut Y: u8; type T; }",
              "ExternBlock{Visibility Abi{extern \"C\"} ExternItemList{Fn{Visibility Signature{fn name:f ParamList{"
              "Param{IdentPat<x> : PathType<i32>} , VariadicParam{. . .}} RetType<-> i32>} ;} "
              "Static{Visibility static name:X : PathType<u8> ;} Static{Visibility static mut name:Y : PathType<u8> ;} "
              "TypeAlias{Visibility type name:T ;}}}"},
    ShapeCase{"unsafe extern \"C\" { pub safe fn f(); unsafe fn g(); safe static A: u8; unsafe static B: u8; }",
              "ExternBlock{Visibility unsafe Abi{extern \"C\"} ExternItemList{Fn{Visibility<pub> Signature{safe fn name:f "
              "ParamList{}} ;} Fn{Visibility Signature{unsafe fn name:g ParamList{}} ;} "
              "Static{Visibility safe static name:A : PathType<u8> ;} Static{Visibility unsafe static name:B : PathType<u8> ;}}}"},
    ShapeCase{"extern { }", "ExternBlock{Visibility Abi{extern} ExternItemList{}}"}));

INSTANTIATE_TEST_SUITE_P(ValuesAndMacros, ItemShapes, ::testing::Values(
    ShapeCase{"const _: () = ();", "Const{Visibility const _ : TupleType<()> = TupleExpr<()> ;}"},
    ShapeCase{"pub const N: usize = 3;", "Const{Visibility<pub> const name:N : PathType<usize> = LitExpr<3> ;}"},
    ShapeCase{"static mut X: [u8; 2] = [0; 2];",
              "Static{Visibility static mut name:X : ArrayType<[ u8 ; 2 ]> = ArrayExpr<[ 0 ; 2 ]> ;}"},
    ShapeCase{"type A<T: Copy = u8> where T: Send = Vec<T>;",
              "TypeAlias{Visibility type name:A GenericParamList<< T : Copy = u8 >> WhereClause<where T : Send> = "
              "PathType<Vec < T >> ;}"},
    ShapeCase{"m!{}", "MacroCall{Path<m> ! {..}}"},
    ShapeCase{"m!();", "MacroCall{Path<m> ! (..) ;}"},
    ShapeCase{"a::m![x y];", "MacroCall{Path<a :: m> ! [..] ;}"},
    ShapeCase{"#[macro_export] macro_rules! m { ($x:expr) => { $x }; }",
              "MacroRules{Attr<# [ macro_export ]> macro_rules ! name:m {..}}"},
    ShapeCase{"macro_rules! m ( () => {} );", "MacroRules{macro_rules ! name:m (..) ;}"},
    ShapeCase{"#![no_std]\n#![doc = \"x\"]", "SourceFile{Attr<#! [ no_std ]> Attr<#! [ doc = \"x\" ]>}"},
    ShapeCase{"", "SourceFile{}"},
    ShapeCase{"/// Docs.\nfn f() {}",
              "Fn{Attr<# [ doc = \" Docs.\" ]> Visibility Signature{fn name:f ParamList{}} Block<{}>}"}));

// `union`, `auto`, `safe`, `default` and `macro_rules` are keywords only in their place.
INSTANTIATE_TEST_SUITE_P(ContextualKeywords, ItemShapes, ::testing::Values(
    ShapeCase{"union!(x);", "MacroCall{Path<union> ! (..) ;}"},
    ShapeCase{"fn union(union: u8) {}",
              "Fn{Visibility Signature{fn name:union ParamList{Param{IdentPat<union> : PathType<u8>}}} Block<{}>}"},
    ShapeCase{"fn safe(safe: u8) {}",
              "Fn{Visibility Signature{fn name:safe ParamList{Param{IdentPat<safe> : PathType<u8>}}} Block<{}>}"},
    ShapeCase{"fn default() {}", "Fn{Visibility Signature{fn name:default ParamList{}} Block<{}>}"},
    ShapeCase{"default fn f() {}", "Fn{Visibility default Signature{fn name:f ParamList{}} Block<{}>}"},
    ShapeCase{"default!();", "MacroCall{Path<default> ! (..) ;}"},
    ShapeCase{"default::m!();", "MacroCall{Path<default :: m> ! (..) ;}"},
    ShapeCase{"macro_rules!(x);", "MacroCall{Path<macro_rules> ! (..) ;}"},
    ShapeCase{"auto!{}", "MacroCall{Path<auto> ! {..}}"}));

struct ErrorCase {
    const char* source;
    const char* error;
};

class ItemErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ItemErrors, FailWithMessageAtPosition) {
    EXPECT_EQ(parse_shape(GetParam().source), std::string("error: ") + GetParam().error) << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(Items, ItemErrors, ::testing::Values(
    ErrorCase{"let x = 1;", "expected item, found keyword `let` @1:1"},
    ErrorCase{"fn f() {} 5", "expected item, found `5` @1:11"},
    // The next token is described as everywhere else: the whole operator, `_` as reserved.
    ErrorCase{"== 1", "expected item, found `==` @1:1"},
    ErrorCase{"_", "expected item, found reserved identifier `_` @1:1"},
    ErrorCase{"'a: loop {}", "expected item, found `'a` @1:1"},
    ErrorCase{"pub", "unexpected end of input, expected item after visibility @call-site"},
    ErrorCase{"fn () {}", "expected identifier @1:4"},
    ErrorCase{"fn self() {}", "expected identifier, found keyword `self` @1:4"},
    ErrorCase{"fn f {}", "expected parentheses @1:6"},
    ErrorCase{"fn f()", "unexpected end of input, expected `;` or `{` @call-site"},
    ErrorCase{"fn f(x) {}", "unexpected end of input, expected `:` @1:7"},
    ErrorCase{"fn f(x: u8 y: u8) {}", "expected `,` @1:12"},
    ErrorCase{"fn f(x: u8, &self) {}", "unexpected `self` parameter in function @1:13"},
    ErrorCase{"struct S", "unexpected end of input, expected one of: `where`, `{`, `(`, `;` @call-site"},
    ErrorCase{"struct S(u8)", "unexpected end of input, expected `;` @call-site"},
    ErrorCase{"struct S { a: u8 b: u8 }", "expected `,` @1:18"},
    ErrorCase{"enum E { A B }", "expected `,` @1:12"},
    ErrorCase{"impl X { struct S; }", "struct is not supported in `trait`s or `impl`s @1:10"},
    ErrorCase{"trait X { use a; }", "import is not supported in `trait`s or `impl`s @1:11"},
    ErrorCase{"extern { const X: u8; }", "constant item is not supported in `extern` blocks @1:10"},
    ErrorCase{"impl (X) for Y {}", "expected a trait, found type @1:6"},
    ErrorCase{"impl !Trait {}", "inherent impls cannot be negative @1:7"},
    ErrorCase{"impl !! {}", "inherent impls cannot be negative @1:7"},
    ErrorCase{"impl !! for S {}", "expected a trait, found type @1:7"},
    ErrorCase{"pub m!();", "can't qualify macro invocation with `pub` @1:1"},
    ErrorCase{"m! x", "expected one of: `(`, `[`, `{` @1:4"},
    ErrorCase{"m!()", "unexpected end of input, expected `;` @call-site"},
    ErrorCase{"foo bar", "expected `!` or `::` @1:5"},
    ErrorCase{"use a::;", "expected one of: identifier, `*`, `{` @1:8"},
    ErrorCase{"use a", "unexpected end of input, expected `;` @call-site"},
    ErrorCase{"mod m", "unexpected end of input, expected `;` or `{` @call-site"},
    ErrorCase{"const X = 1;", "expected `:` @1:9"},
    ErrorCase{"static X: u8 = 1", "unexpected end of input, expected `;` @call-site"},
    ErrorCase{"default x", "expected `!` or `::` @1:9"}));

// The strict function-item parse used by the plug-in's entry.
TEST(FnItem, StrictParseNeedsABody) {
    struct Case {
        const char* source;
        const char* result;
    };
    const Case cases[] = {
        {"#[a] pub async fn f(x: u8) -> u8 { #![inner] x }", "ok"},
        {"fn f();", "expected curly braces @1:7"},
        {"struct S;", "expected `fn` @1:1"},
        {"pub(crate) fn f() {} fn g() {}", "unexpected token @1:22"},
    };
    for (const Case& c : cases) {
        Lexed lexed(c.source);
        Result<NodeBox> r = parse_whole<NodeBox>(lexed.tokens, Span::call_site(),
                                                 [](ParseStream& in) { return parse_fn_item(in); });
        std::string got = r.ok() ? "ok" : std::string(r.error().first_text()) + " @" + lexed.where(r.error().first_span());
        EXPECT_EQ(got, c.result) << c.source;
        if (r.ok()) {
            test::expect_declared_shapes(lexed, *r.value());
            EXPECT_EQ(r.value()->kind, NodeKind::Fn);
            EXPECT_TRUE(same_tokens(to_tokens(*r.value()), lexed.tokens));
        }
    }
}

// Under the compiler the edition is unknown: the words that later editions reserve
// are identifiers (valid 2015 code) unless only the keyword fits. Each case parses
// whole and round trips, its tree holds `shows`, and in 2021 it reads as `in_2021`
// ("ok", or the message of the error).
TEST(FnItem, LaterKeywordsReadAsWhatFitsWhereTheEditionIsUnknown) {
    struct Case {
        const char* source;
        const char* shows;
        const char* in_2021;
    };
    const Case cases[] = {
        {"fn f(async: u8, dyn: u8, try: u8, await: u8) -> u8 { async + dyn + try + await }",
         "Param[IdentPat[$async] : PathType[Path[$u8]]]", "expected pattern, found keyword `async` @1:6"},
        {"fn f() { let async = 1; let await = async; await }", "LetStmt[let IdentPat[$await] =", "expected pattern, found keyword `async` @1:14"},
        {"fn f(x: &dyn Display, y: Box<dyn Fn(u8) + Send>) {}", "RefType[& DynTraitType[dyn", "ok"},
        {"fn f(x: &dyn 'static, y: &dyn ?Sized, z: &dyn for<'a> Fn(&'a u8)) {}", "DynTraitType[dyn TypeBoundList[TypeBound[? Path[$Sized]]]]", "ok"},
        {"fn f(d: dyn, e: Vec<dyn>, g: dyn::Inner, h: dyn<u8>) -> dyn { d }", "Param[IdentPat[$g] : PathType[Path[$dyn :: $Inner]]]",
         "expected trait bound, found `,` @1:12"},
        {"fn f() { let x = async { 1 }; let y = async move { 2 }; let z = async || 3; }",
         "BlockExpr[async Block{", "ok"},
        {"fn f() { x.await; y.await() }", "MethodCallExpr[PathExpr[Path[$y]] . $await ArgList()]", "incorrect use of `await` @1:26"},
        {"fn f() { let dyn = 1; try!(dyn); }", "MacroStmt[Path[$try] ! ( dyn ) ;]", "expected pattern, found keyword `dyn` @1:14"},
        {"async fn f(gen: u8) { g.await }", "AwaitExpr[PathExpr[Path[$g]] . await]", "ok"},
    };
    for (const Case& c : cases) {
        for (Edition edition : {Edition::Unknown, Edition::E2021}) {
            EditionScope scope(edition);
            Lexed lexed(c.source);
            Result<NodeBox> r = parse_whole<NodeBox>(lexed.tokens, Span::call_site(),
                                                     [](ParseStream& in) { return parse_fn_item(in); });
            if (edition == Edition::E2021) {
                std::string got = r.ok() ? "ok" : std::string(r.error().first_text()) + " @" + lexed.where(r.error().first_span());
                EXPECT_EQ(got, c.in_2021) << c.source;
                continue;
            }
            ASSERT_TRUE(r.ok()) << c.source << ": " << r.error().first_text() << " @" << lexed.where(r.error().first_span());
            test::expect_declared_shapes(lexed, *r.value());
            EXPECT_TRUE(same_tokens(to_tokens(*r.value()), lexed.tokens)) << c.source;
            EXPECT_NE(syntax_test::compact(*r.value()).find(c.shows), std::string::npos) << c.source << "\n" << syntax_test::compact(*r.value());
        }
    }
}

// The lenient head parse stops right before the body.
TEST(FnItem, SignatureStopsBeforeBody) {
    Lexed lexed("fn f<T>(x: T) -> T where T: Copy { x }");
    ParseStream input(lexed.tokens);
    Result<NodeBox> sig = parse_signature(input);
    ASSERT_TRUE(sig.ok()) << sig.error().first_text();
    EXPECT_TRUE(input.peek_group(Delimiter::Brace));
    EXPECT_EQ(to_string(to_tokens(*sig.value())), "fn f < T > ( x : T ) -> T where T : Copy");
}

TEST(ItemStart, SeesItemsAndLeavesExpressions) {
    struct Case {
        const char* source;
        bool item;
    };
    const Case cases[] = {
        {"fn f() {}", true},           {"pub x", true},
        {"#[a] #[b] struct S;", true}, {"#[a] x + 1", false},
        {"unsafe fn f() {}", true},    {"unsafe { }", false},
        {"unsafe impl X for Y {}", true}, {"unsafe trait T {}", true},
        {"unsafe extern \"C\" {}", true}, {"unsafe extern \"C\" fn f() {}", true},
        {"const fn f() {}", true},     {"const X: u8 = 1;", true},
        {"const _: () = ();", true},   {"const { 1 }", false},
        {"async fn f() {}", true},     {"async { }", false},
        {"async move { }", false},     {"async || 1", false},
        {"async unsafe fn f() {}", true}, {"extern crate a;", true},
        {"extern \"C\" {}", true},     {"extern \"C\" fn f() {}", true},
        {"static X: u8 = 1;", true},   {"static mut X: u8 = 1;", true},
        {"static || 1", false},        {"union U { a: u8 }", true},
        {"union.x", false},            {"union", false},
        {"macro_rules! m {}", true},   {"m!()", false},
        {"use a::b;", true},           {"mod m;", true},
        {"type A = u8;", true},        {"trait T {}", true},
        {"impl X {}", true},           {"enum E {}", true},
        {"let x = 1;", false},         {"x", false},
        {"safe fn f();", true},        {"safe(1)", false},
        {"self.x", false},             {"r#fn()", false},
        {"default fn f() {}", true},   {"default(1)", false},
        {"default.x", false},          {"default", false},
    };
    for (const Case& c : cases) {
        Lexed lexed(c.source);
        ParseStream input(lexed.tokens);
        EXPECT_EQ(peek_item_start(input), c.item) << c.source;
    }
}

TEST(SourceFile, DeepModulesFailCleanly) {
    std::string source;
    for (int i = 0; i < 10000; ++i) source += "mod m {";
    for (int i = 0; i < 10000; ++i) source += "}";
    Lexed lexed(source);
    ASSERT_TRUE(lexed.lex_error.empty()) << lexed.lex_error;
    test::on_deep_stack([&] {
        Result<NodeBox> r = parse_file(lexed.tokens);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().first_text(), "this code is nested too deeply to be parsed");
    });
}

TEST(SourceFile, DeepUseTreesFailCleanly) {
    std::string source = "use ";
    for (int i = 0; i < 10000; ++i) source += "a::{";
    for (int i = 0; i < 10000; ++i) source += "}";
    source += ";";
    Lexed lexed(source);
    ASSERT_TRUE(lexed.lex_error.empty()) << lexed.lex_error;
    test::on_deep_stack([&] {
        Result<NodeBox> r = parse_file(lexed.tokens);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().first_text(), "this code is nested too deeply to be parsed");
    });
}

TEST(SourceFile, ManyItemsInOneFile) {
    std::string source;
    for (int i = 0; i < 20000; ++i) source += "fn f" + std::to_string(i) + "(x: u8) -> u8 { x }\n";
    Lexed lexed(source);
    Result<NodeBox> r = parse_file(lexed.tokens);
    ASSERT_TRUE(r.ok()) << r.error().first_text();
    EXPECT_EQ(r.value()->children.size(), 20000u);
    EXPECT_TRUE(same_tokens(to_tokens(*r.value()), lexed.tokens));
}

// Errors at the end of the file attach to the scope the caller gives.
TEST(SourceFile, EndOfInputErrorsAttachToTheScope) {
    Lexed lexed("fn f()");
    Span scope = lexed.spans().add(SourceLocation{0, 6, 6, 1, 7, 1, 7});
    Result<NodeBox> r = parse_file(lexed.tokens, scope);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(lexed.where(r.error().first_span()), "1:7");
}

}  // namespace
}  // namespace vexil
