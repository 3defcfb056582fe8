/*
 * Implements the little-endian codec of TStream on top of the virtual Read, Write, Seek and Size,
 * plus a memory backend and a file backend. Every typed reader goes through ReadExact and assigns
 * its output only after all its bytes arrived, so a short read returns false and leaves the output
 * as it was. TMemoryStream keeps its bytes and a position that may sit past the end. A TFileStream
 * from CreateWrite writes into a uniquely named temporary file next to the target; only Commit
 * renames it onto the target, and otherwise the destructor unlinks it. ReadWholeFile and
 * WriteFileAtomic chain these calls for whole files.
 */
#include "Stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool TStream::ReadU16(uint16_t& v)
{
    uint8_t b[2];
    if (!ReadExact(b, 2)) return false;
    // Byte 0 is the low byte, so the bytes 0x34 0x12 give 0x1234; promotion to int keeps the shift
    // from dropping bits before the cast.
    v = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
}

bool TStream::ReadU32(uint32_t& v)
{
    uint8_t b[4];
    if (!ReadExact(b, 4)) return false;
    // Each byte is widened to uint32_t before shifting, so b[3] << 24 cannot land in the sign bit
    // of an int.
    v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
        (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

bool TStream::ReadI32(int32_t& v)
{
    uint32_t u;
    if (!ReadU32(u)) return false;
    // Two's-complement reinterpretation: the bytes FF FF FF FF read as -1.
    v = static_cast<int32_t>(u);
    return true;
}

bool TStream::ReadI64(int64_t& v)
{
    uint32_t lo, hi;
    // The low word comes first, matching WriteI64; || evaluates left to right, so lo is read
    // before hi, and v is set only when both reads succeed.
    if (!ReadU32(lo) || !ReadU32(hi)) return false;
    v = static_cast<int64_t>((static_cast<uint64_t>(hi) << 32) | lo);
    return true;
}

bool TStream::ReadBool(bool& v)
{
    uint8_t b;
    if (!ReadU8(b)) return false;
    v = b != 0;
    return true;
}

bool TStream::ReadBytes(std::string& out, int64_t count)
{
    // Checked against Remaining before allocating, so a damaged length field cannot request a huge
    // string; count 0 passes and sets out to an empty string.
    if (count < 0 || count > Remaining()) return false;
    std::string s(static_cast<size_t>(count), '\0');
    if (!ReadExact(s.data(), count)) return false;
    // out changes only after the whole read succeeded.
    out = std::move(s);
    return true;
}

bool TStream::WriteU16(uint16_t v)
{
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    return WriteExact(b, 2);
}

bool TStream::WriteU32(uint32_t v)
{
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)};
    return WriteExact(b, 4);
}

bool TStream::WriteI64(int64_t v)
{
    const uint64_t u = static_cast<uint64_t>(v);
    // Low 32 bits first, then the high ones, the order ReadI64 reads them in.
    return WriteU32(static_cast<uint32_t>(u)) && WriteU32(static_cast<uint32_t>(u >> 32));
}

// ---- TMemoryStream

int64_t TMemoryStream::Read(void* buffer, int64_t count)
{
    // A position at or past the end, which Seek allows, reads 0 bytes instead of failing.
    if (count <= 0 || m_pos >= Size()) return 0;
    // Copies only what lies between the position and the end: with 10 bytes, position 8 and count
    // 5, n is 2.
    const int64_t n = std::min<int64_t>(count, Size() - m_pos);
    std::memcpy(buffer, m_data.data() + m_pos, static_cast<size_t>(n));
    m_pos += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0) return 0;
    // resize fills the gap left by a Seek past the end with '\0'; for example, size 4, position 6
    // and a 2-byte write give size 8 with bytes 4 and 5 zero.
    const size_t end = static_cast<size_t>(m_pos + count);
    if (end > m_data.size()) m_data.resize(end);
    std::memcpy(m_data.data() + m_pos, buffer, static_cast<size_t>(count));
    m_pos += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = 0;
    if (origin == TSeekOrigin::Current) base = m_pos;
    if (origin == TSeekOrigin::End) base = Size();
    const int64_t target = base + offset;
    // A negative target is refused and leaves the position unchanged.
    if (target < 0) return -1;
    m_pos = target; // past the end is allowed; a later write fills the gap with zeros
    return m_pos;
}

// ---- TFileStream

std::unique_ptr<TFileStream> TFileStream::OpenRead(const std::string& path)
{
    // O_CLOEXEC keeps the descriptor out of child processes started later.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st{};
    // Only regular files are accepted, so a directory or device path yields nullptr; the
    // descriptor is closed on that path so it does not leak.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<TFileStream> s(new TFileStream());
    s->m_fd = fd;
    s->m_path = path;
    return s;
}

std::unique_ptr<TFileStream> TFileStream::CreateWrite(const std::string& path)
{
    // mkostemp replaces the trailing XXXXXX in tmpl in place, so tmpl then holds the real
    // temporary name that Commit renames and the destructor unlinks; being in the target's
    // directory keeps the rename within one file system.
    std::string tmpl = path + ".tmp-XXXXXX";
    const int fd = mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;
    // Keep the permissions an ordinary new file would get.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    std::unique_ptr<TFileStream> s(new TFileStream());
    s->m_fd = fd;
    s->m_writing = true;
    s->m_path = path;
    s->m_tempPath = tmpl;
    return s;
}

TFileStream::~TFileStream()
{
    if (m_fd >= 0) ::close(m_fd);
    // An uncommitted writer removes its temporary file; Commit clears m_tempPath, so a committed
    // target is never unlinked here.
    if (m_writing && !m_tempPath.empty()) ::unlink(m_tempPath.c_str());
}

int64_t TFileStream::Read(void* buffer, int64_t count)
{
    if (m_fd < 0 || count <= 0) return 0;
    int64_t done = 0;
    auto* p = static_cast<char*>(buffer);
    while (done < count) {
        const ssize_t n = ::read(m_fd, p + done, static_cast<size_t>(count - done));
        // An interrupted call is retried; end of file or any other error ends the loop with the
        // bytes read so far.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count)
{
    if (m_fd < 0 || !m_writing || count <= 0) return 0;
    int64_t done = 0;
    const auto* p = static_cast<const char*>(buffer);
    while (done < count) {
        const ssize_t n = ::write(m_fd, p + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        // A zero or failed write sets m_failed, so Commit refuses to publish a partial file even
        // if the caller ignored the short count.
        if (n <= 0) {
            m_failed = true;
            break;
        }
        done += n;
    }
    return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    if (m_fd < 0) return -1;
    const int whence = origin == TSeekOrigin::Beginning ? SEEK_SET : origin == TSeekOrigin::Current ? SEEK_CUR : SEEK_END;
    const off_t r = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    return r < 0 ? -1 : static_cast<int64_t>(r);
}

int64_t TFileStream::Size() const
{
    if (m_fd < 0) return 0;
    struct stat st{};
    // fstat queries the open descriptor, so a writer sees the size written so far; an error yields
    // 0, as for a closed stream.
    return fstat(m_fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

bool TFileStream::Commit()
{
    if (m_fd < 0 || !m_writing) return false;
    // fsync runs before the rename so the data is on disk before the target name points at it;
    // close runs even when the earlier steps failed, and a close error also fails the commit.
    bool ok = !m_failed && ::fsync(m_fd) == 0;
    ok = (::close(m_fd) == 0) && ok;
    // With m_fd at -1, later Read, Write, Seek and Commit calls do nothing, and the destructor
    // does not close the descriptor again.
    m_fd = -1;
    if (ok) ok = ::rename(m_tempPath.c_str(), m_path.c_str()) == 0;
    // On any failure the temporary file is removed and the previous target stays; clearing
    // m_tempPath afterwards stops the destructor from unlinking again.
    if (!ok) ::unlink(m_tempPath.c_str());
    m_tempPath.clear();
    return ok;
}

bool ReadWholeFile(const std::string& path, std::string& out)
{
    auto s = TFileStream::OpenRead(path);
    if (!s) return false;
    std::string data;
    // out is assigned only when exactly Size() bytes were read, so a failed read leaves it
    // untouched.
    return s->ReadBytes(data, s->Size()) ? (out = std::move(data), true) : false;
}

bool WriteFileAtomic(const std::string& path, const std::string& data)
{
    auto s = TFileStream::CreateWrite(path);
    // Commit runs only after every byte was written; when an earlier step fails, the stream's
    // destructor removes the temporary file.
    return s && s->WriteBytes(data) && s->Commit();
}
