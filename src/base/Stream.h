#pragma once
// Byte streams for every binary format of the program (configuration files, sample files, record
// blocks). Reads never go past the end; a short read returns what was there. Writers of files go
// through a temporary file that Commit() renames over the target, so a failed write never destroys the
// previous file.
#include <cstdint>
#include <memory>
#include <string>

enum class TSeekOrigin { Beginning, Current, End };

class TStream {
public:
    virtual ~TStream() = default;
    // Reads up to count bytes; returns the number read (less at the end of the stream).
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    // Writes count bytes; returns the number written (less on failure).
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // Moves the position; returns the new position, or -1 when the stream cannot seek there.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t Size() const = 0;

    int64_t Position() { return Seek(0, TSeekOrigin::Current); }
    void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::Beginning); }
    int64_t Remaining() { return Size() - Position(); }

    // All-or-nothing helpers: true only when exactly count bytes were transferred.
    bool ReadExact(void* buffer, int64_t count) { return count >= 0 && Read(buffer, count) == count; }
    bool WriteExact(const void* buffer, int64_t count) { return count >= 0 && Write(buffer, count) == count; }

    // Little-endian integers, Booleans (one byte) and raw byte strings.
    bool ReadU8(uint8_t& v) { return ReadExact(&v, 1); }
    bool ReadU16(uint16_t& v);
    bool ReadU32(uint32_t& v);
    bool ReadI32(int32_t& v);
    bool ReadI64(int64_t& v);
    bool ReadBool(bool& v);
    bool ReadBytes(std::string& out, int64_t count); // fails (out unchanged) when fewer bytes remain
    bool WriteU8(uint8_t v) { return WriteExact(&v, 1); }
    bool WriteU16(uint16_t v);
    bool WriteU32(uint32_t v);
    bool WriteI32(int32_t v) { return WriteU32(static_cast<uint32_t>(v)); }
    bool WriteI64(int64_t v);
    bool WriteBool(bool v) { return WriteU8(v ? 1 : 0); }
    bool WriteBytes(const std::string& s) { return WriteExact(s.data(), static_cast<int64_t>(s.size())); }
};

// A growable stream in memory.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string data) : m_data(std::move(data)) {}
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() const override { return static_cast<int64_t>(m_data.size()); }

    const std::string& Data() const { return m_data; }
    std::string& Data() { return m_data; }
    void Clear() { m_data.clear(); m_pos = 0; }

private:
    std::string m_data;
    int64_t m_pos = 0;
};

// A file. Open for reading with OpenRead; for writing with CreateWrite, which writes into a temporary
// file beside the target. Commit() flushes and renames it over the target; destroying an uncommitted
// writer removes the temporary file and leaves the target as it was.
class TFileStream : public TStream {
public:
    static std::unique_ptr<TFileStream> OpenRead(const std::string& path);
    static std::unique_ptr<TFileStream> CreateWrite(const std::string& path);
    ~TFileStream() override;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() const override;

    bool Commit();
    const std::string& Path() const { return m_path; }

private:
    TFileStream() = default;
    int m_fd = -1;
    bool m_writing = false;
    bool m_failed = false;
    std::string m_path;
    std::string m_tempPath;
};

// Whole-file helpers. WriteFileAtomic goes through a temporary file and a rename.
bool ReadWholeFile(const std::string& path, std::string& out);
bool WriteFileAtomic(const std::string& path, const std::string& data);
