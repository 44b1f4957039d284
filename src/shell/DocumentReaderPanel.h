#pragma once
// Reads a document shipped with the game (the user agreement, the privacy policy) inside the game, for
// machines without a browser: the title, the text in a scrolling list (drag or wheel), a close button;
// Esc closes it too. Opened over whatever is on screen (the consent panel stays below).
//
// Layout "ui/DocumentReaderPanel": "Window/TitleText", "Window/List" (a ScrollList) with
// "Window/List/Content/Text", and "Window/CloseButton".
#include <string>
#include <string_view>

#include "engine/Screen.h"

namespace engine {
class Node;
class ScrollList;
class Text;
}  // namespace engine

class DocumentReaderPanel : public engine::Screen {
public:
    static constexpr const char* kScreenName = "DocumentReaderPanel";
    static constexpr const char* kLayout = "ui/DocumentReaderPanel";
    // Documents longer than this are cut (a shipped file, but read as any outside input).
    static constexpr std::size_t kMaxDocumentBytes = 256 * 1024;

    // What the reader shows; the payload of its opening.
    struct Document {
        std::string title;
        std::string text;
    };

    // The title and the readable text of a small HTML document (ours: headings, paragraphs, lists):
    // block ends become line breaks, list items get a bullet, the common entities are decoded, the
    // rest of the markup is dropped.
    static Document FromHtml(std::string_view html);
    // The document at a resource path ("docs/privacy-policy.html"), or nullopt-like empty text when
    // it is missing.
    static Document Load(const std::string& resourcePath);

    engine::Text* titleText = nullptr;
    engine::Text* bodyText = nullptr;
    engine::ScrollList* list = nullptr;

    const char* ScreenName() const override { return kScreenName; }
    engine::ScreenKind Kind() const override { return engine::ScreenKind::Modal; }
    void OnBind(engine::Binder& binder) override;
    void OnEnter(const engine::ScreenArgs& args) override;

private:
    engine::Node* content_ = nullptr;
};
