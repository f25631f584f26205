// `tonelathe render --meters FILE.jsonl`: what the patch's meters hand their
// displays. A host sees none of it, so the patch is played a second time by
// our plug-in's effect object inside the tool, driven block by block as a
// host drives it; after every block the tool takes what each meter
// published, as a panel's idle call would, and writes one JSON object per
// line:
//   {"frame":F,"module":"Scope","voice":0,"type":"scope","start":S,"triggered":true,"a":[...],"b":[...]}
//   {"frame":F,"module":"Freq Analyser","voice":0,"type":"spectrum","scale":1,"end":E,"bands":[...],"bins":[...]}
//   {"frame":F,"module":"LED Indicator","voice":0,"type":"led","value":100}
//   {"frame":F,"module":"Peak Meter","voice":0,"type":"peak_meter","value":90}
//   {"frame":F,"module":"Volt Meter","voice":0,"type":"volt_meter","value":0.25,"text":"2.50"}
//   {"frame":F,"module":"Monitor","voice":0,"type":"monitor","line":"status RUN"}
// F is the number of frames rendered when the display took it.
#pragma once

#include <filesystem>
#include <string>

#include "platform/services.h"
#include "tools/host/render_session.h"

namespace tl::cli {

// document: the bytes of a patch document. False with a reason.
bool CaptureMeters(const platform::Bytes& document, const host::RenderOptions& options,
                   const std::filesystem::path& out, std::string* error);

}  // namespace tl::cli
