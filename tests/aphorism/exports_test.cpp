// The library's dynamic symbol table, read from the built file.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "support.h"

namespace {

// Reads the built library as raw ELF bytes and checks that it exports four functions and nothing
// else. dynamicExports walks the section headers to the dynamic symbol table, resolves each name
// through the linked string table and returns a set, which the test compares whole, so an extra
// export fails it as surely as a missing one.
struct Export {
    std::string name;
    unsigned type;
    // Ordering goes by name alone, so the set holds one entry per name; equality also compares the
    // type, so ZEK exported as data would not match.
    friend bool operator<(const Export& a, const Export& b) { return a.name < b.name; }
    friend bool operator==(const Export& a, const Export& b) = default;
};

// The defined, visible symbols of a 64-bit ELF file's .dynsym.
std::set<Export> dynamicExports(const std::string& image) {
    auto at = [&](std::size_t offset, std::size_t size) {
        if (offset + size > image.size()) throw std::runtime_error("truncated ELF file");
        return image.data() + offset;
    };
    Elf64_Ehdr header;
    // Copied out rather than cast, since the string's bytes promise no alignment for the ELF
    // structs.
    std::memcpy(&header, at(0, sizeof header), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
        throw std::runtime_error("not a 64-bit ELF file");
    }
    auto section = [&](std::size_t index) {
        Elf64_Shdr s;
        std::memcpy(&s, at(header.e_shoff + index * header.e_shentsize, sizeof s), sizeof s);
        return s;
    };
    std::set<Export> exports;
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr symbols = section(i);
        if (symbols.sh_type != SHT_DYNSYM) continue;
        const Elf64_Shdr names = section(symbols.sh_link);
        for (std::size_t k = 0; k < symbols.sh_size / sizeof(Elf64_Sym); ++k) {
            Elf64_Sym sym;
            std::memcpy(&sym, at(symbols.sh_offset + k * sizeof sym, sizeof sym), sizeof sym);
            const unsigned binding = ELF64_ST_BIND(sym.st_info);
            // Drops imports, whose section is undefined, and the empty entry 0 with them.
            if (sym.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK) ||
                ELF64_ST_VISIBILITY(sym.st_other) != STV_DEFAULT) {
                continue;
            }
            exports.insert({at(names.sh_offset + sym.st_name, 1), ELF64_ST_TYPE(sym.st_info)});
        }
    }
    return exports;
}

TEST(Exports, ExactlyTheFourRoutinesWithCNames) {
    const auto exports = dynamicExports(zek::test::readFile(zek::test::kBuiltLibrary));
    EXPECT_EQ(exports,
              (std::set<Export>{{"LIBMAIN", STT_FUNC}, {"WEP", STT_FUNC}, {"ZEK", STT_FUNC}, {"ZEKSEED", STT_FUNC}}));
}

}  // namespace
