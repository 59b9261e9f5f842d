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
        out += node_kind_name(n.kind);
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
            out += t.is_group() ? to_string(t) : std::string(t.is_punct() ? std::string(1, t.ch()) : std::string(t.text()));
            if (t.is_punct() && t.spacing() == Spacing::Joint) glue = true;
            continue;
        }
        const Node& child = e.node();
        sep();
        if (child.kind == NodeKind::PathSegment && !child.is_group && child.children.size() == 1 &&
            child.children[0].is_token() && child.children[0].role() == TokenRole::Name) {
            out += '$';
            out += child.children[0].token().text();
            continue;
        }
        open(child);
        glue = true;
        stack.push_back({&child, 0});
    }
    return out;
}

// Whether printing the node gives back exactly the source's tokens.
inline bool round_trips(const Source& src, const Node& node) { return same_tokens(to_tokens(node), src.tokens); }

}  // namespace vexil::syntax_test
