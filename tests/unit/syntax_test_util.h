// Helpers shared by the syntax-library tests: a compact, exact form of a tree, and
// round trips.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/tree.h"
#include "test_util.h"

namespace vexil::syntax_test {

using test::failure;
using test::parse_all;
using test::Source;

// Compact form of a tree. A node prints as `Kind[children]`, a group node as
// `Kind(children)` with `(`, `{`, `[` or `«` after the name for its delimiter:
// `ParenType(PathType[..])`, `Block{..}`, `SliceType[[..]]`, `GroupType«..»`. Tokens
// print as their text, a name token with a leading `$`, an opaque group as its text
// (`(a , b)`); a punctuation token marked joint is glued to the next token (`::`, `'$a`).
// A PathSegment made of its name alone prints as that name (`Path[$std :: $vec]`).
inline std::string compact(const Node& root) {
    std::string out;
    struct Frame {
        const Node* node;
        size_t next;
    };
    auto open = [&](const Node& n) {
        out += std::string_view(node_kind_name(n.kind));
        if (!n.is_group) {
            out += '[';
            return;
        }
        switch (n.group.delimiter) {
            case Delimiter::Parenthesis: out += '('; break;
            case Delimiter::Brace: out += '{'; break;
            case Delimiter::Bracket: out += "[["; break;
            case Delimiter::None: out += "\xC2\xAB"; break;
        }
    };
    auto close = [&](const Node& n) {
        if (!n.is_group) {
            out += ']';
            return;
        }
        switch (n.group.delimiter) {
            case Delimiter::Parenthesis: out += ')'; break;
            case Delimiter::Brace: out += '}'; break;
            case Delimiter::Bracket: out += "]]"; break;
            case Delimiter::None: out += "\xC2\xBB"; break;
        }
    };
    bool glue = true;  // no space before the next item
    auto sep = [&]() {
        if (!glue) out += ' ';
        glue = false;
    };
    std::vector<Frame> stack{{&root, 0}};
    open(root);
    glue = true;
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next == f.node->children.size()) {
            close(*f.node);
            glue = false;
            stack.pop_back();
            continue;
        }
        const Element& e = f.node->children[f.next++];
        if (e.is_token()) {
            sep();
            const TokenTree& t = e.token();
            if (e.role() == TokenRole::Name) out += '$';
            out += t.is_group() ? std::string(to_string(t)) : std::string(t.is_punct() ? std::string(1, t.ch()) : std::string(t.text()));
            if (t.is_punct() && t.spacing() == Spacing::Joint) glue = true;
            continue;
        }
        const Node& child = e.node();
        sep();
        if (child.kind == NodeKind::PathSegment && !child.is_group && child.children.size() == 1 &&
            child.children[0].is_token() && child.children[0].role() == TokenRole::Name) {
            out += '$';
            out += std::string_view(child.children[0].token().text());
            continue;
        }
        open(child);
        glue = true;
        stack.push_back({&child, 0});
    }
    return out;
}

// Source text in which `«` and `»` mark invisible groups (delimiter None), as rustc
// makes them around macro fragments: `«u8»`, `&«'a» str`. The marks are lexed as the
// identifiers `__open` and `__close` and then turned into the groups, each taking the
// span of its `__open`.
struct FragmentSource : Source {
    explicit FragmentSource(std::string_view marked) : Source(unmark(marked)) {
        if (!ok) return;
        TokenStreamBuilder out;
        rebuild(tokens, out);
        tokens = out.finish();
    }

    static std::string unmark(std::string_view marked) {
        std::string out;
        for (size_t i = 0; i < marked.size(); ++i) {
            if (marked.substr(i, 2) == "\xC2\xAB") {
                out += " __open ";
                ++i;
            } else if (marked.substr(i, 2) == "\xC2\xBB") {
                out += " __close ";
                ++i;
            } else {
                out += marked[i];
            }
        }
        return out;
    }

    // The same text with the marks left out.
    static std::string unmark_dropping(std::string_view marked) {
        std::string out;
        for (size_t i = 0; i < marked.size(); ++i) {
            if (marked.substr(i, 2) == "\xC2\xAB" || marked.substr(i, 2) == "\xC2\xBB")
                ++i;
            else
                out += marked[i];
        }
        return out;
    }

    static void rebuild(const TokenStream& in, TokenStreamBuilder& out) {
        for (TokenTree t : in) {
            if (t.is_ident("__open")) {
                out.open_group(Delimiter::None, t.span());
            } else if (t.is_ident("__close")) {
                out.close_group();
            } else if (t.is_group()) {
                out.open_group(t.delimiter(), t.span(), t.span_open(), t.span_close());
                rebuild(t.contents(), out);
                out.close_group();
            } else {
                out.append(t);
            }
        }
    }
};

// Whether printing the node gives back exactly the source's tokens.
inline bool round_trips(const Source& src, const Node& node) { return same_tokens(to_tokens(node), src.tokens); }

}  // namespace vexil::syntax_test
