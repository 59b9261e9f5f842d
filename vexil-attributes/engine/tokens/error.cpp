/*
 * Builds, copies and frees the heap-held message list behind each error; the single-span
 * constructors delegate to the one with two spans.
 */
#include "tokens/error.h"

namespace vexil {

SyntaxError::SyntaxError(Span span, String text) : SyntaxError(span, span, std::move(text)) {}

SyntaxError::SyntaxError(Span span, const char* text) : SyntaxError(span, span, String(text)) {}

SyntaxError::SyntaxError(Span start, Span end, String text) : messages_(nullptr) {
    ObjectVector<ErrorMessage> messages;
    messages.push_back({start, end, std::move(text)});
    messages_ = new ObjectVector<ErrorMessage>(std::move(messages));
}

// Copying a moved-from error allocates an empty list, so empty() turns false on the copy;
// Result<Unit> therefore copies the error of failed results only.
SyntaxError::SyntaxError(const SyntaxError& other) : messages_(new ObjectVector<ErrorMessage>(other.messages())) {}

String concat(StringView a, StringView b, StringView c, StringView d) {
    String text;
    text.reserve(a.size() + b.size() + c.size() + d.size());
    text.append(a).append(b).append(c).append(d);
    return text;
}

void SyntaxError::free_messages(ObjectVector<ErrorMessage>* messages) noexcept { delete messages; }

const ObjectVector<ErrorMessage>& SyntaxError::no_messages() noexcept {
    static const ObjectVector<ErrorMessage> none;
    return none;
}

}  // namespace vexil
