/*
 * Turns a small HTML page into a title and plain text, and shows both in a scrolling window. Load
 * reads the resource and passes it to FromHtml, which strips tags into a raw buffer, decodes
 * entities, tidies the white space and drops a heading that repeats the title. The resulting
 * Document travels as the screen's argument: OnBind looks up the widgets, then OnEnter fills them
 * and sizes the scroll content.
 */
#include "shell/DocumentReaderPanel.h"

#include <algorithm>
#include <cctype>

#include "engine/Node.h"
#include "engine/Resources.h"
#include "engine/widgets/Containers.h"
#include "engine/widgets/Text.h"
#include "shell/SoundController.h"

FK_REGISTER_SCREEN(DocumentReaderPanel)

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char matters: tolower is undefined for the negative values that bytes
    // of UTF-8 text can have as plain char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void DecodeEntities(std::string& s) {
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&nbsp;", " "}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"},
    };
    // "&amp;" stands last so that "&amp;lt;" ends as the literal "&lt;" and is not decoded a
    // second time into "<".
    for (const auto& [from, to] : kEntities) {
        std::size_t at = 0;
        const std::size_t n = std::char_traits<char>::length(from);
        while ((at = s.find(from, at)) != std::string::npos) {
            s.replace(at, n, to);
            // Continuing after the replacement keeps a freshly written "&" from being read as the
            // start of another entity.
            at += std::char_traits<char>::length(to);
        }
    }
}

// Collapses runs of white space inside lines and trims every line; keeps at most one empty line.
std::string Tidy(const std::string& raw) {
    std::string out;
    std::string line;
    int emptyRun = 0;
    auto flush = [&] {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (line.empty()) {
            // Empty lines before the first text are dropped, and of a run just the first is kept:
            // "a\n\n\n b  c \n" becomes "a\n\nb c".
            if (!out.empty() && emptyRun++ == 0) out += '\n';
        } else {
            emptyRun = 0;
            out += line;
            out += '\n';
        }
        line.clear();
    };
    for (char c : raw) {
        if (c == '\n') {
            flush();
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (!line.empty() && line.back() != ' ') line += ' ';
        } else {
            line += c;
        }
    }
    flush();
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace

DocumentReaderPanel::Document DocumentReaderPanel::FromHtml(std::string_view html) {
    if (html.size() > kMaxDocumentBytes) html = html.substr(0, kMaxDocumentBytes);
    Document doc;
    std::string raw;
    std::size_t i = 0;
    bool inTitle = false, skip = false;  // skip: inside <style> or <script>
    while (i < html.size()) {
        if (html[i] != '<') {
            const std::size_t next = std::min(html.find('<', i), html.size());
            const std::string_view chunk = html.substr(i, next - i);
            if (inTitle) {
                doc.title.append(chunk);
            } else if (!skip) {
                for (char c : chunk) raw += (c == '\n' || c == '\r') ? ' ' : c;  // HTML line breaks are spaces
            }
            i = next;
            continue;
        }
        const std::size_t close = html.find('>', i);
        // A tag without its ">" ends the scan, which also covers a document cut in the middle of a
        // tag.
        if (close == std::string_view::npos) break;
        std::string tag = Lower(html.substr(i + 1, close - i - 1));
        i = close + 1;
        const bool ending = !tag.empty() && tag[0] == '/';
        if (ending) tag.erase(0, 1);
        // Cutting at white space or a slash makes "br/", "br /" and "br" the same name and drops
        // attributes.
        const std::string name = tag.substr(0, tag.find_first_of(" \t\r\n/"));
        if (name == "title") inTitle = !ending;
        if (name == "style" || name == "script") skip = !ending;
        if (name == "br") raw += '\n';
        if (name == "li" && !ending) raw += "\n• ";
        if (ending && (name == "p" || name == "ul" || name == "ol" || name == "div")) raw += "\n\n";
        // Headings get breaks on both sides, at the opening and the closing tag; Tidy later
        // shrinks the surplus to one empty line.
        if (name == "h1" || name == "h2" || name == "h3") raw += "\n\n";
    }
    // Decoding waits until the tags are gone, so "&lt;b&gt;" is shown as "<b>" and not removed as
    // markup. It comes before Tidy so that spaces from "&nbsp;" collapse too.
    DecodeEntities(raw);
    DecodeEntities(doc.title);
    doc.text = Tidy(raw);
    doc.title = Tidy(doc.title);
    // The page's own heading repeats the title the reader shows above the text.
    if (!doc.title.empty() && doc.text.rfind(doc.title + "\n", 0) == 0) {
        // The title matched as a complete first line: with the title "Terms", "Terms\n\nText"
        // becomes "Text", but a text starting "Terms of use" stays whole.
        doc.text.erase(0, doc.title.size());
        while (!doc.text.empty() && doc.text.front() == '\n') doc.text.erase(0, 1);
    }
    return doc;
}

DocumentReaderPanel::Document DocumentReaderPanel::Load(const std::string& resourcePath) {
    bool found = false;
    const std::string html = engine::Resources::ReadText(resourcePath, &found);
    if (!found) return {};
    return FromHtml(html);
}

void DocumentReaderPanel::OnBind(engine::Binder& binder) {
    titleText = binder.Get<engine::Text>("Window/TitleText");
    bodyText = binder.Get<engine::Text>("Window/List/Content/Text");
    list = binder.Get<engine::ScrollList>("Window/List");
    content_ = binder.Child("Window/List/Content");
    binder.OnClick("Window/CloseButton", [this] {
        SoundController::PlayButtonSound();
        Close();
    }, engine::kSilentClick);
}

void DocumentReaderPanel::OnEnter(const engine::ScreenArgs& args) {
    // Without a Document both texts are set to empty, so nothing from an earlier opening remains.
    const Document* doc = args.Get<Document>();
    titleText->SetText(doc ? doc->title : std::string());
    bodyText->SetText(doc ? doc->text : std::string());
    // The content is as tall as the text, so the list scrolls over all of it; it starts at the top.
    const float height = bodyText->PreferredHeight() + 48.0f;
    // The height is measured after SetText, because it depends on the new text. A text 1200 high
    // gives content 1248 high; both widths stay as the layout set them.
    bodyText->Owner()->SetSizeDelta({bodyText->Owner()->SizeDelta().x, bodyText->PreferredHeight()});
    content_->SetSizeDelta({content_->SizeDelta().x, height});
    list->StopMovement();
    list->ScrollToTop();
}
