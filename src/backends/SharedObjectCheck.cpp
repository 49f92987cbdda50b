/*
 * Inspects a library file by reading its ELF headers, without loading it or running code from it.
 * CheckSharedObject goes from general tests to specific ones: the kind of file, its magic bytes,
 * class and byte order, then the machine, and last CheckLayout on its tables and segments. Self
 * supplies the identity to compare with, read from the running program. The order matters, since
 * later steps rely on what earlier ones settled, and the first test that fails gives the text
 * returned.
 */
#include "backends/SharedObjectCheck.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <vector>

namespace reelcast {

namespace {

// Reads exactly size bytes at offset.
bool ReadAt(int fd, void* buffer, size_t size, off_t offset) {
    auto* out = static_cast<char*>(buffer);
    while (size > 0) {
        // pread may deliver fewer bytes than asked, so the loop goes on from where it stopped. It
        // takes the offset as an argument and leaves the descriptor's own position alone.
        const ssize_t n = ::pread(fd, out, size, offset);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            // Either a real error or 0, the end of the file before size bytes were read.
            return false;
        }
        out += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

// Whether [offset, offset + size) lies within a file of the given length, without overflow.
bool Inside(uint64_t offset, uint64_t size, uint64_t length) {
    // Adding offset and size could wrap: 8 plus 2^64 - 4 gives 4 and would seem to fit. The first
    // test keeps the subtraction from going below zero. With length 100 and offset 90, a size of
    // 10 passes and 11 does not.
    return offset <= length && size <= length - offset;
}

// The identity of the running program: class, byte order and machine.
struct Identity {
    unsigned char elfClass = ELFCLASS64;
    unsigned char data = ELFDATA2LSB;
    uint16_t machine = 0;
};

const Identity& Self() {
    // Worked out on the first call and kept. If the program's own header cannot be read, the
    // defaults stay, and machine 0 tells CheckSharedObject to skip the comparison of machines.
    static const Identity self = [] {
        Identity id;
        Elf64_Ehdr header{};
        const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            if (ReadAt(fd, &header, sizeof header, 0) &&
                std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0) {
                id.elfClass = header.e_ident[EI_CLASS];
                id.data = header.e_ident[EI_DATA];
                id.machine = header.e_machine;  // at the same offset in both classes
            }
            static_cast<void>(::close(fd));  // only read
        }
        return id;
    }();
    return self;
}

template <typename Ehdr, typename Phdr, typename Shdr>
QString CheckLayout(int fd, uint64_t length) {
    Ehdr header{};
    if (!ReadAt(fd, &header, sizeof header, 0))
        return QStringLiteral("it is damaged: the file ends inside its header");
    if (header.e_type != ET_DYN)
        return QStringLiteral("it is not a shared library");
    // The table is read below as an array of Phdr, so its entries must have exactly that size.
    if (header.e_phentsize != sizeof(Phdr) || header.e_phnum == 0)
        return QStringLiteral("it is damaged: its program headers are unreadable");
    // The count has 16 bits, so the product cannot overflow. Nine 64-bit entries of 56 bytes take
    // 504 bytes; at offset 64 the file must have at least 568.
    const uint64_t tableSize = static_cast<uint64_t>(header.e_phnum) * sizeof(Phdr);
    if (!Inside(header.e_phoff, tableSize, length))
        return QStringLiteral("it is damaged: the file is shorter than its contents");
    // An offset of 0 means there is no section table, which a library can do without when it is
    // loaded.
    if (header.e_shoff != 0 &&
        !Inside(header.e_shoff, static_cast<uint64_t>(header.e_shnum) * header.e_shentsize, length))
        return QStringLiteral("it is damaged: the file is shorter than its contents");
    std::vector<Phdr> segments(header.e_phnum);
    // The offset was found to lie within the file, whose length came from an off_t, so the cast
    // keeps its value.
    if (!ReadAt(fd, segments.data(), tableSize, static_cast<off_t>(header.e_phoff)))
        return QStringLiteral("it is damaged: its program headers are unreadable");
    bool dynamic = false;
    for (const Phdr& s : segments) {
        // The size in the file counts here, not the size in memory: a segment may be larger in
        // memory, and the rest is filled with zeros instead of read.
        if ((s.p_type == PT_LOAD || s.p_type == PT_DYNAMIC) &&
            !Inside(s.p_offset, s.p_filesz, length))
            return QStringLiteral("it is damaged: the file is shorter than its contents");
        dynamic = dynamic || s.p_type == PT_DYNAMIC;
    }
    // ET_DYN alone does not settle it; a library also needs a dynamic segment for the loader to
    // work from.
    if (!dynamic)
        return QStringLiteral("it is not a shared library");
    return {};
}

}  // namespace

QString CheckSharedObject(const QString& path) {
    // O_NONBLOCK keeps the open from waiting for a writer when path names a FIFO; the fstat test
    // then turns the FIFO away before a read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return QStringLiteral("it cannot be read (%1)")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    QString problem;
    struct stat st;
    unsigned char ident[EI_NIDENT] = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        problem = QStringLiteral("it is not a regular file");
    } else if (!ReadAt(fd, ident, sizeof ident, 0) || std::memcmp(ident, ELFMAG, SELFMAG) != 0) {
        problem = QStringLiteral("it is not a shared library");
    } else if (ident[EI_CLASS] != Self().elfClass || ident[EI_DATA] != Self().data) {
        problem = QStringLiteral("it is made for another kind of computer");
    } else {
        uint16_t machine = 0;
        // e_machine sits after e_ident and e_type in both classes.
        if (!ReadAt(fd, &machine, sizeof machine, EI_NIDENT + sizeof(uint16_t)))
            problem = QStringLiteral("it is damaged: the file ends inside its header");
        else if (Self().machine != 0 && machine != Self().machine)
            problem = QStringLiteral("it is made for another kind of computer");
        else if (ident[EI_CLASS] == ELFCLASS64)
            problem = CheckLayout<Elf64_Ehdr, Elf64_Phdr, Elf64_Shdr>(fd, st.st_size);
        else
            problem = CheckLayout<Elf32_Ehdr, Elf32_Phdr, Elf32_Shdr>(fd, st.st_size);
    }
    static_cast<void>(::close(fd));  // only read
    return problem;
}

}  // namespace reelcast
