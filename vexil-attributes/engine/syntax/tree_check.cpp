// The tree checker, generated from node_kinds.def: each kind's child entries become a
// row of slots, and a node's child nodes must fill the slots in order, each slot with
// as many children as its count allows. Tokens are not checked.
#include "syntax/tree_check.h"

#include <cstdint>

#include "tokens/pod_vector.h"

namespace vexil {

namespace {

// What a slot takes: a node of one kind, or any node of one category.
struct Matcher {
    constexpr Matcher(NodeKind k) : kind(k) {}
    constexpr Matcher(NodeCategory c) : category(c), by_category(true) {}
    NodeKind kind = NodeKind(0);
    NodeCategory category = NodeCategory::Other;
    bool by_category = false;

    bool matches(const Node& node) const {
        return by_category ? node_category(node.kind) == category : node.kind == kind;
    }
    StringView name() const {
        switch (by_category ? category : NodeCategory::Other) {
            case NodeCategory::Item: return "Item";
            case NodeCategory::Type: return "Type";
            case NodeCategory::Expr: return "Expr";
            case NodeCategory::Pat: return "Pat";
            case NodeCategory::Stmt: return "Stmt";
            case NodeCategory::Other: break;
        }
        return node_kind_name(kind);
    }
};

// How many children a slot takes. A `Mixed` slot joins the slot before it: the two
// (or more) take any number of children of their kinds, in any order among them.
struct Count {
    uint8_t min, max;
    bool joins_previous;
};
constexpr uint8_t many = UINT8_MAX;

// The names the .def uses for counts, kinds and categories, as constants.
namespace def {
constexpr Count One{1, 1, false};
constexpr Count Opt{0, 1, false};
constexpr Count Any{0, many, false};
constexpr Count Some{1, many, false};
constexpr Count Mixed{0, many, true};

#define VX_NODE(name, category, ...) constexpr Matcher name{NodeKind::name};
#include "syntax/node_kinds.def"
#undef VX_NODE
constexpr Matcher Item{NodeCategory::Item};
constexpr Matcher Type{NodeCategory::Type};
constexpr Matcher Expr{NodeCategory::Expr};
constexpr Matcher Pat{NodeCategory::Pat};
constexpr Matcher Stmt{NodeCategory::Stmt};
}  // namespace def

struct Slot {
    Matcher matcher;
    Count count;
};

// One row of slots per kind, ended by a slot of count zero.
constexpr Slot end_of_row{Matcher(NodeCategory::Other), {0, 0, false}};
#define VX_CHILD(kind, accessor, child, count) Slot{def::child, def::count},
#define VX_CHILDREN(kind, accessor, child, count) Slot{def::child, def::count},
#define VX_NTH(kind, accessor, category, n, count) Slot{def::category, def::count},
#define VX_ALL(kind, accessor, category, count) Slot{def::category, def::count},
#define VX_SLOT(kind, name, child, count) Slot{def::child, def::count},
#define VX_TOKEN(kind, accessor, text)
#define VX_NAME(kind, accessor)
#define VX_GROUP(kind, accessor)
#define VX_METHOD(kind, type, accessor)
#define VX_NODE(name, category, ...) constexpr Slot name##_slots[] = {__VA_ARGS__ end_of_row};
#include "syntax/node_kinds.def"
#undef VX_NODE
constexpr const Slot* slots_of_kind[] = {
#define VX_NODE(name, category, ...) name##_slots,
#include "syntax/node_kinds.def"
#undef VX_NODE
};
#undef VX_CHILD
#undef VX_CHILDREN
#undef VX_NTH
#undef VX_ALL
#undef VX_SLOT
#undef VX_TOKEN
#undef VX_NAME
#undef VX_GROUP
#undef VX_METHOD

bool is_end(const Slot& slot) { return slot.count.max == 0; }

// A run of slots that take children together: one slot, or one with the `Mixed`
// slots after it. `end` is the first slot after the run.
struct Group {
    const Slot* begin;
    const Slot* end;
    unsigned min = 0, max = 0;

    explicit Group(const Slot* first) : begin(first), end(first) {
        if (is_end(*first)) return;
        do {
            min += end->count.min;
            max = end->count.max == many || max == many ? many : max + end->count.max;
            ++end;
        } while (!is_end(*end) && end->count.joins_previous);
    }
    bool at_end() const { return begin == end; }
    bool matches(const Node& node) const {
        for (const Slot* s = begin; s != end; ++s)
            if (s->matcher.matches(node)) return true;
        return false;
    }
    bool full(unsigned count) const { return max != many && count >= max; }
};

class Checker {
public:
    void check_node(const Node& node) {
        const Slot* row = slots_of_kind[size_t(node.kind)];
        Group group(row);
        unsigned count = 0;
        for (const Element& e : node.children) {
            if (!e.is_node()) continue;
            const Node& child = e.node();
            // The first group from here on that takes the child; the groups passed over
            // on the way are left with the children they had.
            Group target = group;
            unsigned target_count = count;
            while (!target.at_end() && (!target.matches(child) || target.full(target_count))) {
                target = Group(target.end);
                target_count = 0;
            }
            if (target.at_end()) {
                bool declared = false;
                for (Group g(row); !g.at_end(); g = Group(g.end)) declared = declared || g.matches(child);
                report(child.span(), declared ? concat(quoted(node.kind), " has a ", quoted(child.kind),
                                                       " child out of its declared order or count")
                                              : concat(quoted(node.kind), " has an undeclared ", quoted(child.kind),
                                                       " child"));
                continue;
            }
            for (Group g = group; g.begin != target.begin; g = Group(g.end))
                if ((g.begin == group.begin ? count : 0) < g.min) report_missing(node, g, child.span());
            group = target;
            count = target_count + 1;
        }
        for (Group g = group; !g.at_end(); g = Group(g.end))
            if ((g.begin == group.begin ? count : 0) < g.min) report_missing(node, g, node.span());
    }

    Result<Unit> finish() {
        if (found_.empty()) return success();
        SyntaxError error(found_[0].start, found_[0].end, found_[0].text);
        for (size_t i = 1; i < found_.size(); ++i)
            error.combine(SyntaxError(found_[i].start, found_[i].end, found_[i].text));
        return error;
    }

private:
    void report(Span at, String text) { found_.emplace_back(ErrorMessage{at, at, std::move(text)}); }
    void report_missing(const Node& node, const Group& group, Span at) {
        String wanted;
        for (const Slot* s = group.begin; s != group.end; ++s) {
            if (s != group.begin) wanted += " or ";
            wanted += concat("`", s->matcher.name(), "`");
        }
        report(at, concat(quoted(node.kind), " lacks its required ", wanted, " child"));
    }
    static String quoted(NodeKind kind) { return concat("`", node_kind_name(kind), "`"); }

    ObjectVector<ErrorMessage> found_;
};

}  // namespace

Result<Unit> check_tree(const Node& root) {
    Checker checker;
    // Without recursion: trees of long chains are as deep as the chain.
    PodVector<const Node*> pending;
    pending.push_back(&root);
    while (!pending.empty()) {
        const Node* node = pending.back();
        pending.pop_back();
        checker.check_node(*node);
        // Children pushed last first, so that the nodes are checked in tree order.
        for (size_t i = node->children.size(); i-- > 0;)
            if (node->children[i].is_node()) pending.push_back(&node->children[i].node());
    }
    return checker.finish();
}

}  // namespace vexil
