// Displays refreshing on a panel: a scope and an analyser each take a new
// capture or spectrum from their engine modules' feeds (as the editor's idle
// does about three times a second for the scope and more often for the
// analyser) and the panel repaints what they invalidated. Run by hand;
// figures in bench/RESULTS.md.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "document/model/patch_text.h"
#include "dsp/meters/ug_freq_anal.h"
#include "dsp/meters/ug_scope.h"
#include "editor/displays/display_data.h"
#include "editor/skin/skin_files.h"
#include "editor/text/text_renderer.h"
#include "editor/view/panel_session.h"
#include "editor/view/panel_view.h"
#include "registry/module_registry.h"
#include "shell/module_library.h"

namespace tl::editor {
namespace {

std::unique_ptr<doc::CTonelatheDocBase> DisplaysPatch() {
    const std::filesystem::path examples = std::filesystem::path(TL_SOURCE_DIR) / "examples";
    std::ifstream in(examples / "displays.tlpatch");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    doc::PatchTextOptions options;
    options.read_skin_folder = [examples](const std::string& name, const std::string& folder, std::string* error) {
        return ReadSkinFolder(examples / folder, name, error);
    };
    std::string error;
    return doc::BuildPatchText(text, &error, options);
}

doc::CUG& ModuleNamed(doc::CTonelatheDocBase& document, const std::string& title) {
    for (const auto& child : document.patch_container()->children())
        if (auto* m = dynamic_cast<doc::CUG*>(child.get()); m != nullptr && m->title() == title) return *m;
    throw std::runtime_error("no module " + title);
}

void BM_ScopeAndAnalyserRefresh(benchmark::State& state) {
    AcquireRegistry("", "bench", &CreateModuleRegistry);
    {
        auto document = DisplaysPatch();
        PanelSession session(*document);
        doc::CUG& scope_module = ModuleNamed(*document, "Scope");
        doc::CUG& analyser_module = ModuleNamed(*document, "Analyser");
        auto scope = std::make_unique<ug_scope>();
        auto analyser = std::make_unique<ug_freq_anal>();
        PixelSurface surface(session.size().x, session.size().y);
        session.paint(surface.view());
        int64_t n = 0;
        for (auto _ : state) {
            // The engine side: a new capture and spectrum each time.
            ug_scope::Capture& capture = scope->feed().Data();
            for (int32_t i = 0; i < ug_scope::kCaptureLength; ++i) capture.a[size_t(i)] = float((i + n) % 50) * 0.01f;
            scope->feed().Publish();
            ug_freq_anal::Spectrum& spectrum = analyser->feed().Data();
            for (auto& band : spectrum.bands) band = -float((n * 7) % 90);
            analyser->feed().Publish();
            ++n;
            // The idle: take the data, repaint the invalidated area.
            TakeDisplayData(scope_module, *scope);
            TakeDisplayData(analyser_module, *analyser);
            Canvas canvas(surface.view(), &DefaultTextRenderer());
            canvas.push_clip(session.view()->take_dirty());
            session.view()->paint_window(canvas);
            benchmark::DoNotOptimize(surface.pixels().data());
        }
    }
    ReleaseRegistry();
}
BENCHMARK(BM_ScopeAndAnalyserRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tl::editor
