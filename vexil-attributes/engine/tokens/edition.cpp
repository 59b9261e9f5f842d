/*
 * Keeps the grammar's edition in a thread-local that scopes set on entry and restore on exit.
 */
#include "tokens/edition.h"

namespace vexil {

namespace {
thread_local Edition thread_edition = Edition::E2021;
}

Edition current_edition() { return thread_edition; }

EditionScope::EditionScope(Edition edition) : previous_(thread_edition) { thread_edition = edition; }
EditionScope::~EditionScope() { thread_edition = previous_; }

}  // namespace vexil
