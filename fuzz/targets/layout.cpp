// The layout loader: layout JSON built into a node tree under a root node (the engine's widgets
// registered), then torn down.
//
// Input: the layout text.
// Holds: no crash or sanitizer report; a text that is not a layout gives no node; a tree never
// grows deeper than the loader's nesting limit (includes and children together).
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Resources.h"

namespace {

std::size_t Depth(const engine::Node& node) {
    std::size_t deepest = 0;
    for (std::size_t i = 0; i < node.ChildCount(); ++i) deepest = std::max(deepest, Depth(*node.Child(i)));
    return deepest + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        engine::SetLogSink([](bool, const std::string&) {});
        engine::Resources::SetRoot(FK_ASSETS_DIR);
        engine::RegisterBuiltinComponents();
        return true;
    }();
    (void)ready;
    engine::Node root("Root");
    engine::Node* built = engine::LayoutLoader::InstantiateText(fkfuzz::AsText(data, size), &root, "fuzz");
    if (built) {
        FK_FUZZ_CHECK(root.ChildCount() == 1 && root.Child(0) == built, "the layout is not the root's one child");
        FK_FUZZ_CHECK(Depth(*built) <= 80, "a layout deeper than the nesting limit: " + std::to_string(Depth(*built)));
        built->Find("a/b");
        built->SetActive(false);
        built->SetActive(true);
    } else {
        FK_FUZZ_CHECK(root.ChildCount() == 0, "a refused layout left nodes behind");
    }
    return 0;
}
