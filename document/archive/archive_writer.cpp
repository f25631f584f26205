/*
 * Encodes values into a growing byte vector, low byte first, and builds strings, arrays and object
 * graphs from those primitives. WriteObject drives the graph: it emits a reference or a class tag,
 * then calls the object's own Write, which comes back here for its fields and nested objects.
 * Classes and objects draw their numbers from one shared counter, so the order of calls decides
 * the indices. Close hands out the bytes and resets the tables and the counter, but keeps the
 * version.
 */
#include "document/archive/archive_writer.h"

#include <bit>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "document/archive/text_encoding.h"

namespace tl::archive {

void ArchiveWriter::WriteByte(uint8_t v) { bytes_.push_back(v); }

void ArchiveWriter::WriteWord(uint16_t v) {
    bytes_.push_back(uint8_t(v));
    bytes_.push_back(uint8_t(v >> 8));
}

void ArchiveWriter::WriteUInt(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
}

void ArchiveWriter::WriteUInt64(uint64_t v) {
    WriteUInt(uint32_t(v));
    WriteUInt(uint32_t(v >> 32));
}

void ArchiveWriter::WriteDouble(double v) { WriteUInt64(std::bit_cast<uint64_t>(v)); }

void ArchiveWriter::WriteRect(const Rect& r) {
    WriteInt(r.left);
    WriteInt(r.top);
    WriteInt(r.right);
    WriteInt(r.bottom);
}

void ArchiveWriter::WritePointPair(const PointPair& p) {
    WriteInt(p.x);
    WriteInt(p.y);
}

void ArchiveWriter::WriteRaw(std::span<const uint8_t> block) { bytes_.insert(bytes_.end(), block.begin(), block.end()); }

// 0xFFFF is the escape, so 65535 itself already takes the long form: the word FFFF, then 0000FFFF
// in 32 bits.
void ArchiveWriter::WriteCount(uint64_t n) {
    if (n > 0xFFFFFFFFu) throw std::length_error("archive count above 32 bits");
    if (n < 0xFFFF) {
        WriteWord(uint16_t(n));
    } else {
        WriteWord(0xFFFF);
        WriteUInt(uint32_t(n));
    }
}

// Each form's top value announces the next wider one: 300 becomes FF, then the word 012C. The word
// form stops short of 0xFFFE because WriteWideString uses that word as its mark, so a length of
// 0xFFFE goes out in 32 bits.
void ArchiveWriter::WriteLength(uint64_t length) {
    if (length < 0xFF) {
        WriteByte(uint8_t(length));
    } else if (length < 0xFFFE) {
        WriteByte(0xFF);
        WriteWord(uint16_t(length));
    } else if (length < 0xFFFFFFFFu) {
        WriteByte(0xFF);
        WriteWord(0xFFFF);
        WriteUInt(uint32_t(length));
    } else {
        WriteByte(0xFF);
        WriteWord(0xFFFF);
        WriteUInt(0xFFFFFFFFu);
        WriteUInt64(length);
    }
}

void ArchiveWriter::WriteString(std::string_view text) {
    WriteLength(text.size());
    WriteRaw({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

void ArchiveWriter::WriteWideString(std::string_view text) {
    std::u16string units = Utf8ToUtf16(text);
    WriteByte(0xFF);
    WriteWord(0xFFFE);
    // The length counts UTF-16 units, not bytes, so the text has to be converted first.
    WriteLength(units.size());
    for (char16_t u : units) WriteWord(uint16_t(u));
}

void ArchiveWriter::WriteStringArray(std::span<const std::string> texts, bool wide) {
    WriteCount(texts.size());
    for (const auto& t : texts) wide ? WriteWideString(t) : WriteString(t);
}

uint32_t ArchiveWriter::NextIndex() {
    // Indices stay within 31 bits because WriteObject uses the top bit to tell a class from an
    // object.
    if (next_index_ > 0x7FFFFFFFu) throw std::length_error("archive holds too many objects");
    return next_index_++;
}

void ArchiveWriter::WriteObject(const Serializable* ob) {
    if (ob == nullptr) {
        WriteWord(0x0000);
        return;
    }
    if (auto it = objects_.find(ob); it != objects_.end()) {
        if (it->second < 0x7FFF) {
            WriteWord(uint16_t(it->second));
        } else {
            WriteWord(0x7FFF);
            WriteUInt(it->second);
        }
        return;
    }
    const ArchiveClass& cls = ob->archive_class();
    if (auto it = classes_.find(&cls); it != classes_.end()) {
        if (it->second < 0x7FFF) {
            // Class 5 goes out as 0x8005. Index 0x7FFF must take the long form, since with the top
            // bit set it would read as 0xFFFF, the new-class tag.
            WriteWord(uint16_t(0x8000 | it->second));
        } else {
            WriteWord(0x7FFF);
            WriteUInt(0x80000000u | it->second);
        }
    } else {
        WriteWord(0xFFFF);
        WriteWord(cls.schema);
        WriteWord(uint16_t(cls.name.size()));
        WriteRaw({reinterpret_cast<const uint8_t*>(cls.name.data()), cls.name.size()});
        classes_.emplace(&cls, NextIndex());
    }
    // The object is numbered before its fields are written, so a reference back to it from inside
    // finds the index instead of recursing forever. The first object of an archive gets 2, as its
    // class took 1.
    objects_.emplace(ob, NextIndex());
    ob->Write(*this);
}

void ArchiveWriter::WriteObjectList(std::span<const Serializable* const> list) {
    WriteCount(list.size());
    for (const Serializable* ob : list) WriteObject(ob);
}

std::vector<uint8_t> ArchiveWriter::Close() {
    // Objects are recognised by address, so they must stay alive from their first write until
    // here.
    objects_.clear();
    classes_.clear();
    next_index_ = 1;
    return std::exchange(bytes_, {});
}

bool ArchiveWriter::CloseToFile(const std::filesystem::path& path) {
    // This empties the writer before the file is opened, so after a false result the bytes are
    // gone.
    std::vector<uint8_t> bytes = Close();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes the buffer, so a late write failure still shows in the result.
    out.close();
    return bool(out);
}

}  // namespace tl::archive
