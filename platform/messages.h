// Where user-facing messages go. The plug-in shows them in a message box (or on
// standard error where there is no desktop); tests install a capturing sink.
// Any thread may post; the sink decides how to show it.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tl::platform {

enum class MessageIcon { None, Information, Exclamation };

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void Show(std::string_view text, MessageIcon icon) = 0;
};

// The platform's own sink (message box on Win32, standard error on POSIX).
MessageSink& DefaultMessageSink();

// The current sink. Installing nullptr restores the default.
MessageSink& Messages();
void SetMessageSink(MessageSink* sink);

struct ShownMessage {
    std::string text;
    MessageIcon icon;
};

// Keeps every message; installs itself for its lifetime.
class CapturingMessageSink : public MessageSink {
public:
    CapturingMessageSink();
    ~CapturingMessageSink() override;
    void Show(std::string_view text, MessageIcon icon) override;
    std::vector<ShownMessage> Taken();

private:
    MessageSink* previous_;
    std::mutex mutex_;
    std::vector<ShownMessage> messages_;
};

}  // namespace tl::platform
