#include "tokens/edition.h"

namespace vexil {

namespace {
thread_local Edition thread_edition = Edition::E2021;
}

PodOptional<Edition> edition_from_text(std::string_view text) {
    if (text == "2015") return Edition::E2015;
    if (text == "2018") return Edition::E2018;
    if (text == "2021") return Edition::E2021;
    if (text == "2024") return Edition::E2024;
    return {};
}

std::string_view edition_text(Edition edition) {
    switch (edition) {
        case Edition::E2015: return "2015";
        case Edition::E2018: return "2018";
        case Edition::E2021: return "2021";
        case Edition::E2024: return "2024";
    }
    return "2021";
}

Edition current_edition() { return thread_edition; }

EditionScope::EditionScope(Edition edition) : previous_(thread_edition) { thread_edition = edition; }
EditionScope::~EditionScope() { thread_edition = previous_; }

}  // namespace vexil
