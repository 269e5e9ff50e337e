// pdfimport's commands and options: one table says which command takes
// which option and what it means, and both the parser and the help read it.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/vw_host.h"
#include "tools/pdfimport/cli.h"
#include "tools/pdfimport/password_options.h"

namespace pdfimport {

namespace {

// Command bits of the option table.
enum : unsigned {
    // One bit per command lets an option's row name a set of commands in a single mask.
    kTrace = 1u << 0,
    kInfo = 1u << 1,
    kStream = 1u << 2,
    kText = 1u << 3,
    kFonts = 1u << 4,
    kSvg = 1u << 5,
    kImages = 1u << 6,
    // The seven bits above together: 1 + 2 + 4 + ... + 64 = 127 = 0x7F. A new command needs its
    // bit added here too, or options marked kAll will not apply to it.
    kAll = 0x7F,
    kDocuments = kAll,  // commands that read documents: all of them
};

// One row per command. The bit ties it to the masks in kOptions; the two texts feed the help, and
// the synopsis also the usage line that Wrong prints.
struct Command {
    const char* name;
    unsigned bit;
    const char* synopsis;  // after "pdfimport NAME "
    const char* meaning;
};

// The general help lists the commands in this order; lookup goes by name, so the order matters for
// nothing else.
const Command kCommands[] = {
    {"text", kText, "[options] FILE.pdf...",
     "the text of each file as UTF-8 (or -enc), on standard output or in -o FILE"},
    {"info", kInfo, "[options] FILE.pdf...",
     "one JSON object a file: pages, page size, version, encryption, repair, properties"},
    {"fonts", kFonts, "[options] FILE.pdf...",
     "the fonts of each file in pdffonts' columns (name, type, encoding, emb, sub, uni, object)"},
    {"images", kImages, "[options] FILE.pdf -o DIR",
     "every image as DIR/p{page}-{index}.png or .jpg, one JSON line each (--list: only the lines)"},
    {"svg", kSvg, "[options] FILE.pdf -o DIR", "one SVG a page, DIR/p{page}.svg"},
    {"trace", kTrace, "[options] FILE.pdf...", "every host call the filter makes, as JSON Lines"},
    {"stream", kStream, "[options] FILE.pdf NUM [GEN]",
     "the decoded data of stream object NUM GEN on standard output"},
};

using Take = bool (*)(Args* a, const std::string& value);

// One spelling of an option for a set of commands. A name may have several rows, so that its value
// name and meaning can differ by command.
struct Option {
    const char* name;
    const char* alias;  // another spelling, or null
    const char* value;  // the value's name in the help, null for a switch
    unsigned listed;    // commands whose help shows it and which take it
    unsigned taken;     // commands that take it without showing it (today's spellings)
    const char* meaning;
    Take take;  // null: a password option (TakePasswordOption)
};

bool Number(const std::string& v, long min, long max, int* out) {
    return ParseInt(v, min, max, out);
}

// "A-B", "A" (that page only) or "A-" (from A on); pages count from 1.
bool ParseRange(const std::string& text, PageRange* r) {
    // The first dash splits the range: "5-7" gives 5 and 7, "5-" gives 5 and an empty rest, and
    // "5" has no dash at all.
    size_t dash = text.find('-');
    if (dash == std::string::npos) {
        if (!ParseInt(text, 1, INT_MAX, &r->first)) return false;
        r->last = r->first;
        return true;
    }
    if (!ParseInt(text.substr(0, dash), 1, INT_MAX, &r->first)) return false;
    std::string rest = text.substr(dash + 1);
    if (rest.empty()) {
        r->last = INT_MAX;
        return true;
    }
    // "5-5" is one page and passes; "7-5" is refused.
    return ParseInt(rest, 1, INT_MAX, &r->last) && r->last >= r->first;
}

// "1,3,5-7": ranges in the order given.
bool ParsePageList(const std::string& text, std::vector<PageRange>* out) {
    // A second --pages replaces the list of the first instead of adding to it.
    out->clear();
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        PageRange r;
        // With no comma left, comma is npos and the length comma - start is huge; substr cuts it
        // at the end of the text. For "1,3,5-7" the pieces start at 0, 2 and 4 and read "1", "3"
        // and "5-7".
        if (!ParseRange(text.substr(start, comma - start), &r)) return false;
        out->push_back(r);
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

// Returns true so that a switch's take function can be a single expression: a switch has no value
// that could be bad.
bool Flag(bool* b) {
    *b = true;
    return true;
}

// FindOption takes the first row that fits both the name and the command, so the order of rows
// with the same name matters. The first --pages row covers all commands between its two masks, so
// the second serves only the help, where it shows the A-B form. The -o and --json rows have masks
// that do not overlap, and there the command decides which row applies.
const Option kOptions[] = {
    {"-h", "--help", nullptr, kAll, 0, "print this help and exit",
     [](Args* a, const std::string&) { return Flag(&a->help); }},
    {"-f", nullptr, "N", kText, 0, "first page to read",
     [](Args* a, const std::string& v) { return Number(v, 1, INT_MAX, &a->first); }},
    {"-l", nullptr, "N", kText, 0, "last page to read",
     [](Args* a, const std::string& v) { return Number(v, 1, INT_MAX, &a->last); }},
    {"--pages", nullptr, "LIST", kText | kInfo, kAll & ~(kText | kInfo),
     "pages to read: 1,3,5-7 (5- to the end)",
     [](Args* a, const std::string& v) { return ParsePageList(v, &a->pages); }},
    {"--pages", nullptr, "A-B", kAll & ~(kText | kInfo | kStream), 0,
     "pages to read: A-B, A, or A- to the end",
     [](Args* a, const std::string& v) { return ParsePageList(v, &a->pages); }},
    {"-nopgbrk", nullptr, nullptr, kText, 0, "no form feed between pages",
     [](Args* a, const std::string&) { return Flag(&a->no_page_breaks); }},
    {"-enc", nullptr, "NAME", kText, 0,
     "output encoding: UTF-8 (the default), Latin1, ASCII7, or any iconv name",
     [](Args* a, const std::string& v) {
         a->encoding = v;
         // An empty name is refused because an empty encoding stands for UTF-8, the default.
         return !v.empty();
     }},
    {"-eol", nullptr, "unix|dos|mac", kText, 0, "line ends: \\n (the default), \\r\\n or \\r",
     [](Args* a, const std::string& v) {
         // What is stored is the line end itself, not its name. The names must match exactly;
         // anything else is a bad value.
         if (v == "unix")
             a->eol = "\n";
         else if (v == "dos")
             a->eol = "\r\n";
         else if (v == "mac")
             a->eol = "\r";
         else
             return false;
         return true;
     }},
    {"-o", nullptr, "FILE", kText, kTrace | kInfo | kFonts | kStream,
     "write the text to FILE (- standard output)",
     [](Args* a, const std::string& v) {
         a->output = v;
         // An empty value is refused because an empty output means that -o was not given.
         return !v.empty();
     }},
    {"-o", nullptr, "DIR", kImages | kSvg, 0, "the directory the files go to",
     [](Args* a, const std::string& v) {
         a->output = v;
         // Refused when empty for the same reason: ParseArgs later tests output to see whether the
         // directory is missing.
         return !v.empty();
     }},
    {"--list", nullptr, nullptr, kImages, kAll & ~kImages,
     "list the images without writing them, as pdfimages -list",
     [](Args* a, const std::string&) { return Flag(&a->list); }},
    {"--json", nullptr, nullptr, kFonts, kAll & ~(kFonts | kText),
     "JSON Lines in place of the table",
     [](Args* a, const std::string&) { return Flag(&a->json); }},
    {"--json", nullptr, nullptr, kText, 0,
     "structured text as JSON: pages, blocks, lines, words with their boxes",
     [](Args* a, const std::string&) { return Flag(&a->json); }},
    {"--tsv", nullptr, nullptr, kText, 0, "one row per word, as pdftotext -tsv",
     [](Args* a, const std::string&) { return Flag(&a->tsv); }},
    {"--layout", "-layout", nullptr, kText, 0, "keep the physical layout, as pdftotext -layout",
     [](Args* a, const std::string&) { return Flag(&a->layout); }},
    {"--meta", nullptr, nullptr, kInfo, 0, "print the document's XMP metadata stream",
     [](Args* a, const std::string&) { return Flag(&a->meta); }},
    {"--iso-dates", nullptr, nullptr, kInfo, 0, "dates as ISO 8601 (2024-05-01T12:00:00+02:00)",
     [](Args* a, const std::string&) { return Flag(&a->iso_dates); }},
    {"--png-level", nullptr, "N", kImages | kSvg, kAll & ~(kImages | kSvg),
     "zlib level of the PNG files, 0 to 9 (default 1)",
     [](Args* a, const std::string& v) { return Number(v, 0, 9, &a->png_level); }},
    {"--max-decoded", nullptr, "BYTES", kAll, 0,
     "stop decoding a stream after BYTES (default 1 GiB; 0 no bound)",
     [](Args* a, const std::string& v) {
         // Nineteen digits are at most 9999999999999999999, below the 64-bit maximum of
         // 18446744073709551615, so stoull cannot go out of range and throw. The digit test also
         // keeps out the signs and leading spaces that stoull would accept.
         if (v.empty() || v.size() > 19 || v.find_first_not_of("0123456789") != v.npos)
             return false;
         a->drive.max_decoded = std::stoull(v);
         return true;
     }},
    {"--password", nullptr, "PW", kAll, 0, "the user or owner password", nullptr},
    {"-upw", nullptr, "PW", kAll, 0, "the user password", nullptr},
    {"-opw", nullptr, "PW", kAll, 0, "the owner password", nullptr},
    {"--password-file", nullptr, "FILE", kAll, 0,
     "the password from FILE's first line (- standard input; or PDFIMPORT_PASSWORD)", nullptr},
    {"--jobs", nullptr, "N", kAll & ~kStream, kStream, "read up to N files at once",
     [](Args* a, const std::string& v) { return Number(v, 1, 256, &a->jobs); }},
    {"--strict", nullptr, nullptr, kAll, 0, "no extensions: the filter as designed",
     [](Args* a, const std::string&) { return Flag(&a->strict); }},
    {"--no-annotations", nullptr, nullptr, kTrace | kText | kSvg | kImages, kAll,
     "leave out annotation appearances",
     [](Args* a, const std::string&) { return Flag(&a->no_annotations); }},
    // The trace host's switches, taken by every command as they always were.
    {"--text-only", nullptr, nullptr, kTrace, kAll, "open the document for its text only",
     [](Args* a, const std::string&) { return Flag(&a->drive.text_only); }},
    {"--refuse-lzw", nullptr, nullptr, kTrace, kAll, "the host refuses LZW decoding",
     [](Args* a, const std::string&) { return Flag(&a->drive.refuse_lzw); }},
    {"--refuse-dct", nullptr, nullptr, kTrace, kAll, "the host refuses DCT (JPEG) decoding",
     [](Args* a, const std::string&) { return Flag(&a->drive.refuse_dct); }},
    {"--interface", nullptr, "N", kTrace, kAll, "the interface version passed to VwGetRtns",
     [](Args* a, const std::string& v) {
         return Number(v, 0, INT_MAX, &a->drive.interface_version);
     }},
    {"--yield-at-objects", nullptr, nullptr, kTrace, kAll, "breaks 10 and 11 answer 1",
     [](Args* a, const std::string&) { return Flag(&a->drive.yield_at_objects); }},
    {"--replay", nullptr, "K", kTrace, kAll, "save after read call K, restore and read again",
     [](Args* a, const std::string& v) { return Number(v, 1, INT_MAX, &a->drive.replay); }},
    {"--no-images", nullptr, nullptr, kTrace, kAll, "do not read the images back",
     [](Args* a, const std::string&) { return Flag(&a->drive.no_images); }},
    {"-v", "--version", nullptr, 0, kAll, "print the version and exit",
     [](Args* a, const std::string&) { return Flag(&a->version); }},
};

// Names must match in full. The pointer is into the static table, so it stays valid. An empty or
// unknown name gives null, which PrintHelp and ParseArgs both rely on.
const Command* FindCommand(const std::string& name) {
    for (const Command& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

// The option `arg` names for the command, null if none.
const Option* FindOption(const std::string& arg, unsigned command) {
    // Options that the help shows and those it leaves out are equally accepted here. A command of
    // 0 matches no row.
    for (const Option& o : kOptions)
        if ((arg == o.name || (o.alias && arg == o.alias)) && ((o.listed | o.taken) & command))
            return &o;
    return nullptr;
}

// Ignores the command masks. ParseArgs uses it to tell an option that belongs to other commands
// from one that does not exist.
bool Known(const std::string& arg) {
    for (const Option& o : kOptions)
        if (arg == o.name || (o.alias && arg == o.alias)) return true;
    return false;
}

// What a value must be, for the message about a bad one.
std::string Expected(const Option& o) {
    // The option must have a value name, as a string_view cannot be made from null. ParseArgs
    // keeps to this: it comes here only when take returns false, and switches return true.
    const std::string_view v = o.value;
    if (v == "N" || v == "K" || v == "BYTES") return "a number";
    if (v == "LIST" || v == "A-B") return "pages such as 1,3,5-7";
    // The other value names explain themselves, such as unix|dos|mac.
    return o.value;
}

// Returns 0, which ParseArgs passes on as false, so that an error can be reported and returned in
// one statement. A command that is not empty must be in kCommands, because its synopsis is read
// without a null check.
int Wrong(const std::string& command, const std::string& why) {
    std::fprintf(stderr, "pdfimport: %s\n", why.c_str());
    if (command.empty())
        std::fputs("usage: pdfimport COMMAND [options] FILE.pdf... (pdfimport --help)\n", stderr);
    else
        std::fprintf(stderr, "usage: pdfimport %s %s (pdfimport help %s)\n", command.c_str(),
                     FindCommand(command)->synopsis, command.c_str());
    return 0;
}

}  // namespace

void Usage() {
    std::fputs("usage: pdfimport COMMAND [options] FILE.pdf... (pdfimport --help)\n", stderr);
}

void PrintHelp(const std::string& command) {
    // Null for an empty or unknown name, which then gets the list of commands.
    const Command* c = FindCommand(command);
    std::string out;
    auto line = [&](const std::string& left, const char* meaning) {
        std::string l = "  " + left;
        // Meanings start at column 24: "  --list" has 8 characters and gets 16 spaces. A left part
        // of 24 or more gets one space, so the two never run together.
        l.resize(l.size() < 24 ? 24 : l.size() + 1, ' ');
        out += l + meaning + "\n";
    };
    if (!c) {
        out +=
            "usage: pdfimport COMMAND [options] FILE.pdf...\n"
            "       pdfimport help COMMAND, pdfimport COMMAND --help: its options\n"
            "       pdfimport -v|--version\n"
            "A FILE of - is standard input. Commands:\n";
        for (const Command& k : kCommands) line(k.name, k.meaning);
    } else {
        out += std::string("usage: pdfimport ") + c->name + " " + c->synopsis + "\n" + c->meaning +
               "; a FILE of - is standard input.\noptions:\n";
        for (const Option& o : kOptions) {
            // Options a command takes without listing are left out. --version is listed for no
            // command and so appears only in the general help.
            if (!(o.listed & c->bit)) continue;
            std::string left = o.name;
            if (o.alias) left += std::string(", ") + o.alias;
            if (o.value) left += std::string(" ") + o.value;
            line(left, o.meaning);
        }
    }
    WriteAll(out);
}

// Works in three stages: the command, then the options and operands in one pass, then the checks
// that need all of them, such as page ranges and missing files. Options and operands may be mixed
// in any order.
bool ParseArgs(int argc, char** argv, Args* a) {
    int i = 1;
    // A leading dash means there is no command, as in "pdfimport --help"; the loop then starts at
    // that argument.
    if (argc >= 2 && argv[1][0] != '-') {
        a->command = argv[1];
        i = 2;
        if (a->command == "help") {
            a->help = true;
            // In "help fonts" the command becomes the subject of the help. Arguments after the
            // subject are not looked at.
            a->command = argc > 2 ? argv[2] : "";
            if (!a->command.empty() && !FindCommand(a->command))
                return Wrong("", "no command " + a->command);
            return true;
        }
        if (!FindCommand(a->command)) {
            // The name is copied first, since the message still needs it after the command is
            // cleared.
            std::string name = a->command;
            a->command.clear();
            return Wrong("", "no command " + name);
        }
    }
    const Command* command = FindCommand(a->command);
    // Before a command only the help and the version are options.
    const unsigned bit = command ? command->bit : 0;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" is an operand, the name for standard input, and so is an empty argument.
        if (arg.size() < 2 || arg[0] != '-') {
            a->operands.push_back(arg);
            continue;
        }
        const bool general =
            arg == "-h" || arg == "--help" || arg == "-help" || arg == "-v" || arg == "--version";
        // This spelling has no row in kOptions, so it must be handled before the lookup, which
        // would call it unknown.
        if (arg == "-help") {
            a->help = true;
            continue;
        }
        // Without a command, bit is 0: the general options are then looked up among all commands,
        // and others with a mask of 0, which finds nothing.
        const Option* o = FindOption(arg, bit ? bit : (general ? unsigned{kAll} : 0u));
        if (!o) {
            if (!command) return Wrong("", "unknown option " + arg);
            return Wrong(a->command, Known(arg) ? "option " + arg + " is not one of " + a->command +
                                                      "'s options"
                                                : "unknown option " + arg);
        }
        // The next argument is the value even if it starts with a dash, so "-o -" works. Password
        // options have a value name too and are covered by this check.
        if (o->value && i + 1 >= argc) return Wrong(a->command, "option " + arg + " needs a value");
        // The index is passed by address because the value is not stepped over here, as it is for
        // the other options below.
        if (!o->take) {
            // The password file's reason is printed already.
            if (TakePasswordOption(argc, argv, &i, &a->drive.passwords) == 1) continue;
            return Wrong(a->command, "option " + arg + ": no password");
        }
        std::string value;
        // Moves i onto the value, so the loop goes on with the argument after it.
        if (o->value) value = argv[++i];
        if (!o->take(a, value))
            return Wrong(a->command,
                         "bad value for " + arg + ": '" + value + "' (" + Expected(*o) + ")");
    }
    // Returns before the checks below, so asking for help or the version needs neither a command
    // nor a file.
    if (a->help || a->version) return true;
    if (!command) return Wrong("", "no command");

    // -f and -l make one range, as pdftotext has them.
    if (a->first != 0 || a->last != 0) {
        // Both options accept only 1 and up, which leaves 0 free to mean not given. "-f 3" alone
        // gives 3 to INT_MAX, and "-l 5" alone gives 1 to 5.
        PageRange r{a->first ? a->first : 1, a->last ? a->last : INT_MAX};
        if (r.last < r.first) return Wrong(a->command, "-l comes before -f");
        // Replaces a --pages list, wherever on the command line that stood.
        a->pages = {r};
    }
    if (!a->pages.empty()) {
        a->drive.first_page = a->pages.front().first;
        a->drive.last_page = a->pages.front().last;
        // Ranges are counted, not pages: "1-3" is one range and passes for svg, while "1,3" is two
        // and does not.
        if (a->pages.size() > 1 && !(bit & (kText | kInfo)))
            return Wrong(a->command, "a list of pages is for text and info; " + a->command +
                                         " takes one range");
    }
    // "text FILE.pdf -" as pdftotext has it: the text on standard output.
    if (bit == kText && a->operands.size() >= 2 && a->operands.back() == "-" &&
        a->operands.front() != "-" && a->output.empty()) {
        // "text a.pdf -" becomes the operand a.pdf with output "-". If the first operand is itself
        // "-", or -o was given, the last "-" stays an input.
        a->operands.pop_back();
        a->output = "-";
    }
    // Counted after the step above, so a "-" that named the output is no longer among the files.
    const size_t files = a->operands.size();
    if (bit == kStream ? files < 2 || files > 3 : files == 0)
        return Wrong(a->command, "no input file");
    // images --list writes no files, so it needs no directory.
    if ((bit == kSvg || (bit == kImages && !a->list)) && a->output.empty())
        return Wrong(a->command, a->command + " needs -o DIR");
    // Reached only once the checks above have passed; a help or version request has returned long
    // before.
    TakePasswordFromEnvironment(&a->drive.passwords);
    a->drive.extensions = a->strict ? 0 : VW_OPEN_EXTENSIONS;
    // Must follow the line above, which sets the whole mask and would bring the annotation bit
    // back. With --strict the mask is already 0 and this changes nothing.
    if (a->no_annotations) a->drive.extensions &= ~static_cast<uint32_t>(VW_OPEN_EXT_ANNOTATIONS);
    return true;
}

}  // namespace pdfimport
