// `tonelathe check`: drives a plug-in as a strict host does and prints one
// line per check, then a summary; exit status 0 only when nothing failed.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <system_error>
#include <thread>

#include "tools/tonelathe/allocation_probe.h"
#include "tools/host/host_check.h"
#include "tools/tonelathe/command.h"
#include "tools/tonelathe/plugin_source.h"

namespace tl::cli {
namespace {

// A plug-in call that has not returned by then is taken as hung. Generous:
// a memory checker slows a call down a hundredfold.
constexpr auto kHangLimit = std::chrono::seconds(180);

#if defined(_WIN32)
constexpr const char* kNoAllocationHook =
    "a Windows plug-in allocates through its own C runtime, out of the tool's reach";
#else
constexpr const char* kNoAllocationHook =
    "the tool's allocation hook is not in place (a sanitizer or memory checker owns the allocator)";
#endif

// Counts signs of life: the progress hook and each finished check add one, and the watchdog looks
// only at whether the value changed. No other data is published through it, so relaxed increments
// are enough.
std::atomic<uint64_t> g_progress{0};

// Ends the process when the checks stop making progress, since a plug-in
// stuck inside one call cannot be interrupted any other way.
class Watchdog {
public:
    Watchdog() : thread_([this] { Watch(); }) {}
    // The flag has to be set before the join, or Watch would never leave its loop. The join can
    // take up to about one polling interval of 100 ms.
    ~Watchdog() {
        done_ = true;
        thread_.join();
    }

private:
    // Polls the counter and restarts the clock whenever it moves, so the limit applies to each
    // silent stretch and not to the whole run: a check run of ten minutes passes as long as no
    // single gap exceeds kHangLimit.
    void Watch() {
        uint64_t seen = g_progress.load();
        auto last_change = std::chrono::steady_clock::now();
        while (!done_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const uint64_t now_seen = g_progress.load();
            const auto now = std::chrono::steady_clock::now();
            if (now_seen != seen) {
                seen = now_seen;
                last_change = now;
            } else if (now - last_change > kHangLimit) {
                std::printf("FAIL watchdog: no return from the plug-in for %lld s\nsummary: stopped by the watchdog\n",
                            (long long)std::chrono::duration_cast<std::chrono::seconds>(kHangLimit).count());
                // _Exit need not flush stdio buffers, so the verdict is pushed out first. It also
                // skips destructors and exit handlers, which could otherwise wait on the stuck
                // call.
                std::fflush(stdout);
                std::_Exit(1);
            }
        }
    }

    // Declared before thread_ so that it is initialised when the constructor starts the thread
    // that reads it.
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// A fresh folder for the bundle of a patch document; removed when done.
class TemporaryFolder {
public:
    bool Make(std::string* error) {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) {
            *error = "no temporary folder: " + ec.message();
            return false;
        }
        // The clock is mixed into the seed so that names still differ between runs where
        // random_device yields a repeatable sequence.
        std::random_device entropy;
        std::mt19937_64 random(uint64_t(entropy()) ^
                               uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
        for (int attempt = 0; attempt < 16; ++attempt) {
            std::filesystem::path folder = base / ("tonelathe-check-" + std::to_string(random() % 1000000000000ull));
            // create_directory returns false when the name already exists, so a taken name leads
            // to another try, up to 16. Only a folder made here is stored in path_, which keeps
            // the destructor from deleting one that belongs to somebody else.
            if (std::filesystem::create_directory(folder, ec)) {
                path_ = folder;
                return true;
            }
        }
        *error = "cannot make a temporary folder in " + base.string();
        return false;
    }
    ~TemporaryFolder() {
        // The error_code form keeps remove_all from throwing filesystem errors out of a
        // destructor; a failed removal is ignored.
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace

int RunCheck(const Args& args) {
    std::string patch, plugin_lib;
    bool quick = false;
    for (ArgCursor a(args); !a.Done();) {
        if (a.Option("--quick")) quick = true;
        else if (a.Option("--plugin")) plugin_lib = a.Value();
        else a.Positional(&patch, "PATCH");
    }
    if (patch.empty()) throw UsageError("check wants a PATCH");
    std::error_code ec;
    // With the error_code form, a path that cannot be examined reads as not a file instead of
    // throwing.
    if (!std::filesystem::is_regular_file(patch, ec)) return Fail("check", patch + ": no such file");

    // A patch is checked inside the plug-in library that carries it.
    std::filesystem::path library = patch;
    // Lives at function scope, not inside the branch below, because the bundled library in it must
    // exist until the checks are over. For a ready plug-in library it stays empty and removes
    // nothing.
    TemporaryFolder bundle;
    if (!IsPluginLibrary(patch)) {
        const std::filesystem::path carrier = plugin_lib.empty() ? DefaultPluginLibrary() : std::filesystem::path(plugin_lib);
        std::string error;
        if (carrier.empty()) return Fail("check", "cannot find the Tonelathe plug-in library; name it with --plugin");
        const std::optional<platform::Bytes> document = PatchDocument(patch, &error);
        if (!document) return Fail("check", error);
        // The folder must exist before the bundle is written into it, and the || keeps that order.
        // The bundle takes the patch's name without its extension: lead.abc becomes lead inside
        // the folder. Either step leaves its reason in error.
        if (!bundle.Make(&error) ||
            (library = BundleDocument(*document, carrier, bundle.path() / std::filesystem::path(patch).stem(), &error))
                .empty())
            return Fail("check", error);
    }

    host::AllocationProbe probe;
    host::CheckOptions options;
    options.quick = quick;
    // Exactly one of the two fields is set: the probe when the hook works, else the reason why
    // allocations cannot be counted.
    if (host::AllocationProbe::Installed()) options.allocations = &probe;
    else options.allocations_unavailable = kNoAllocationHook;
    options.on_progress = [] { g_progress.fetch_add(1, std::memory_order_relaxed); };

    host::CheckReport report;
    {
        // The inner scope ends the watchdog, and joins its thread, before the summary is printed,
        // so it can no longer write a verdict of its own.
        Watchdog watchdog;
        report = host::RunHostChecks(library, options, [](const host::CheckResult& result) {
            std::printf("%s\n", OneLine(host::FormatResult(result)).c_str());
            // Each line is flushed at once so that it is not lost if a later check crashes or
            // hangs the process.
            std::fflush(stdout);
            g_progress.fetch_add(1, std::memory_order_relaxed);
        });
    }
    std::printf("%s\n", host::FormatSummary(report).c_str());
    return report.AllPassed() ? 0 : 1;
}

}  // namespace tl::cli
