/*
 * Keeps the committed text apart from the input method's unfinished composition and shows both
 * through two other nodes, a Text and a placeholder, found by path. Each change to the text,
 * composition or focus ends in Refresh, which rewrites those nodes. Only typing and deleting raise
 * onValueChanged.
 */
#include "engine/widgets/InputField.h"

#include <SDL.h>

#include "engine/Node.h"
#include "engine/widgets/RichText.h"
#include "engine/widgets/Text.h"

namespace engine {

namespace {
std::string Limit(const std::string& s, int limit) {
    if (limit <= 0) return s;
    return Utf8Prefix(s, static_cast<std::size_t>(limit));
}
}  // namespace

void InputField::SetText(const std::string& text) {
    text_ = Limit(text, characterLimit);
    Refresh();
}

void InputField::OnTextInput(const std::string& utf8) {
    composition_.clear();
    std::string next = Limit(text_ + utf8, characterLimit);
    // Typing into a full field leaves the text as it was, so no event is raised.
    if (next != text_) {
        text_ = std::move(next);
        onValueChanged.Invoke(text_);
    }
    Refresh();
}

void InputField::OnTextEditing(const std::string& composition, int) {
    composition_ = composition;
    Refresh();
}

void InputField::OnKey(int key) {
    if (key == SDLK_BACKSPACE) {
        if (!composition_.empty()) return;  // the input method is editing its own text
        if (!text_.empty()) {
            Utf8PopBack(text_);
            onValueChanged.Invoke(text_);
            Refresh();
        }
    } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        OnFocusLost();
    }
}

void InputField::OnFocusLost() {
    if (!focused_) return;
    // Cleared before onEndEdit runs, so a handler that leads back here returns at the check above
    // and the event is not raised twice.
    focused_ = false;
    composition_.clear();
    Refresh();
    onEndEdit.Invoke(text_);
}

void InputField::Update(const FrameTime&) {
    if (!shownValid_) Refresh();
}

void InputField::Refresh() {
    Node* n = Owner();
    if (!n) return;
    std::string shown = text_ + composition_;
    if (Node* t = n->Find(textPath)) {
        if (auto* txt = t->GetComponent<Text>()) {
            txt->richText = false;
            txt->SetText(shown + (focused_ ? "|" : ""));
        }
    }
    // Unfinished composition counts as content here, and focus alone also hides the placeholder.
    if (Node* p = n->Find(placeholderPath)) p->SetActive(shown.empty() && !focused_);
    shown_ = shown;
    shownValid_ = true;
}

}  // namespace engine
