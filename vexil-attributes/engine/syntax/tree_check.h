// The tree checker: whether a tree has the shapes node_kinds.def declares. For the
// tests and the tool only (tool_sources.txt); the plug-in never checks its trees.
#pragma once

#include "syntax/tree.h"
#include "tokens/error.h"

namespace vexil {

// Checks every node of the tree: its child nodes must be of the declared kinds, in
// the declared order and counts. Succeeds, or gives one message per node that breaks
// its declaration, each naming the node's kind and the child's and placed at the
// child (at the node, for a missing child), in the order the nodes come in the tree.
Result<Unit> check_tree(const Node& root);

}  // namespace vexil
