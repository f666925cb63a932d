#include "gfx/shader_assembler.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace {

// ---- Token layout of the Direct3D 9 shader code format -------------------------------------

constexpr uint32_t kParameterBit = 0x80000000u;   // set on every parameter token
constexpr uint32_t kLengthShift = 24;             // instruction length, shader model 2.0 and up
constexpr uint32_t kMaskShift = 16;               // destination write mask
constexpr uint32_t kSwizzleShift = 16;            // source swizzle, 2 bits per component
constexpr uint32_t kSourceNegate = 1u << 24;      // source modifier "negate"
constexpr uint32_t kSaturate = 1u << 20;          // result modifier _sat
constexpr uint32_t kPartialPrecision = 1u << 21;  // result modifier _pp
constexpr uint32_t kRelative = 1u << 13;          // vs_1_1 relative addressing through a0.x
constexpr uint32_t kTexldProject = 1u << 16;      // opcode control of texldp
constexpr uint32_t kTexldBias = 2u << 16;         // opcode control of texldb
constexpr uint32_t kSamplerTypeShift = 27;        // dcl token of a sampler: texture type
constexpr uint32_t kUsageIndexShift = 16;         // dcl token of a vertex input: usage index
constexpr uint32_t kIdentitySwizzle = 0xE4;       // .xyzw
constexpr uint32_t kFullMask = 0xF;
constexpr uint32_t kEndToken = 0x0000FFFF;

constexpr uint16_t kOpDcl = 31;
constexpr uint16_t kOpDef = 81;
constexpr uint16_t kOpTexkill = 65;
constexpr uint16_t kOpTex = 66;
constexpr uint16_t kOpSincos = 37;

enum RegisterType : uint32_t {
    kTemp = 0,
    kInput = 1,
    kConst = 2,
    kAddress = 3,  // vertex shaders
    kTexture = 3,  // pixel shaders
    kRastOut = 4,
    kAttrOut = 5,
    kTexCoordOut = 6,
    kColorOut = 8,
    kDepthOut = 9,
    kSampler = 10,
};

// The 5-bit register type is split: bits 0-2 go to token bits 28-30, bits 3-4 to bits 11-12.
uint32_t RegisterTypeBits(uint32_t type) {
    return ((type & 7u) << 28) | ((type << 8) & 0x1800u);
}

constexpr size_t kMaxTextSize = size_t{4} << 20;
constexpr int kMaxMessages = 50;

// ---- Profiles and their registers ----------------------------------------------------------

enum Access : uint8_t { kRead = 1, kWrite = 2, kDeclare = 4, kDefine = 8 };

struct RegisterKind {
    const char* name;  // lower case; a numbered kind is followed by its number in the text
    bool numbered;
    uint32_t type;
    uint32_t fixed_number;  // the number of an unnumbered register (oPos, oFog, ...)
    uint32_t count;         // registers of this kind the profile has
    uint8_t access;
    const char* display;  // how messages spell the kind
};

// vs_1_1 has at least 96 constants; the device caps decide how many of up to 256 exist, so the
// assembler accepts the full 256 and leaves the rest to the runtime.
const RegisterKind kVertexRegisters[] = {
    {"opos", false, kRastOut, 0, 1, kWrite, "oPos"},
    {"ofog", false, kRastOut, 1, 1, kWrite, "oFog"},
    {"opts", false, kRastOut, 2, 1, kWrite, "oPts"},
    {"od", true, kAttrOut, 0, 2, kWrite, "oD"},
    {"ot", true, kTexCoordOut, 0, 8, kWrite, "oT"},
    {"r", true, kTemp, 0, 12, kRead | kWrite, "r"},
    {"v", true, kInput, 0, 16, kRead | kDeclare, "v"},
    {"c", true, kConst, 0, 256, kRead | kDefine, "c"},
    {"a", true, kAddress, 0, 1, kWrite, "a"},
};

const RegisterKind kPixelRegisters[] = {
    {"odepth", false, kDepthOut, 0, 1, kWrite, "oDepth"},
    {"oc", true, kColorOut, 0, 4, kWrite, "oC"},
    {"r", true, kTemp, 0, 12, kRead | kWrite, "r"},
    {"v", true, kInput, 0, 2, kRead | kDeclare, "v"},
    {"t", true, kTexture, 0, 8, kRead | kDeclare, "t"},
    {"s", true, kSampler, 0, 16, kRead | kDeclare, "s"},
    {"c", true, kConst, 0, 32, kRead | kDefine, "c"},
};

struct Profile {
    const char* name;
    bool pixel;
    uint32_t version_token;
    const RegisterKind* registers;
    size_t register_count;
};

const Profile kVertex11 = {"vs_1_1", false, 0xFFFE0101u, kVertexRegisters,
                           sizeof(kVertexRegisters) / sizeof(kVertexRegisters[0])};
const Profile kPixel20 = {"ps_2_0", true, 0xFFFF0200u, kPixelRegisters,
                          sizeof(kPixelRegisters) / sizeof(kPixelRegisters[0])};

// ---- Instructions --------------------------------------------------------------------------

enum ProfileBits : uint8_t { kVs = 1, kPs = 2 };

enum class Form : uint8_t {
    kPlain,    // optional destination, then sources
    kMatrix,   // m4x4 and friends: the second source names the first of `rows` constants
    kTexld,    // dst r#, coordinates, sampler
    kTexkill,  // one operand, encoded as a destination
    kSincos,
};

struct Instruction {
    const char* name;
    uint16_t opcode;
    uint32_t control;  // opcode-specific bits 16-23
    bool has_destination;
    uint8_t sources;
    uint8_t profiles;
    Form form;
    uint8_t rows;  // matrix forms only
};

// Every instruction of both profiles; ones of other shader models are listed with no profile so
// that they are reported as unavailable rather than unknown.
const Instruction kInstructions[] = {
    {"nop", 0, 0, false, 0, kVs | kPs, Form::kPlain, 0},
    {"mov", 1, 0, true, 1, kVs | kPs, Form::kPlain, 0},
    {"add", 2, 0, true, 2, kVs | kPs, Form::kPlain, 0},
    {"sub", 3, 0, true, 2, kVs | kPs, Form::kPlain, 0},
    {"mad", 4, 0, true, 3, kVs | kPs, Form::kPlain, 0},
    {"mul", 5, 0, true, 2, kVs | kPs, Form::kPlain, 0},
    {"rcp", 6, 0, true, 1, kVs | kPs, Form::kPlain, 0},
    {"rsq", 7, 0, true, 1, kVs | kPs, Form::kPlain, 0},
    {"dp3", 8, 0, true, 2, kVs | kPs, Form::kPlain, 0},
    {"dp4", 9, 0, true, 2, kVs | kPs, Form::kPlain, 0},
    {"min", 10, 0, true, 2, kVs | kPs, Form::kPlain, 0},
    {"max", 11, 0, true, 2, kVs | kPs, Form::kPlain, 0},
    {"slt", 12, 0, true, 2, kVs, Form::kPlain, 0},
    {"sge", 13, 0, true, 2, kVs, Form::kPlain, 0},
    {"exp", 14, 0, true, 1, kVs | kPs, Form::kPlain, 0},
    {"log", 15, 0, true, 1, kVs | kPs, Form::kPlain, 0},
    {"lit", 16, 0, true, 1, kVs, Form::kPlain, 0},
    {"dst", 17, 0, true, 2, kVs, Form::kPlain, 0},
    {"lrp", 18, 0, true, 3, kPs, Form::kPlain, 0},
    {"frc", 19, 0, true, 1, kVs | kPs, Form::kPlain, 0},
    {"m4x4", 20, 0, true, 2, kVs | kPs, Form::kMatrix, 4},
    {"m4x3", 21, 0, true, 2, kVs | kPs, Form::kMatrix, 3},
    {"m3x4", 22, 0, true, 2, kVs | kPs, Form::kMatrix, 4},
    {"m3x3", 23, 0, true, 2, kVs | kPs, Form::kMatrix, 3},
    {"m3x2", 24, 0, true, 2, kVs | kPs, Form::kMatrix, 2},
    {"pow", 32, 0, true, 2, kPs, Form::kPlain, 0},
    {"crs", 33, 0, true, 2, kPs, Form::kPlain, 0},
    {"sgn", 34, 0, true, 3, 0, Form::kPlain, 0},
    {"abs", 35, 0, true, 1, kPs, Form::kPlain, 0},
    {"nrm", 36, 0, true, 1, kPs, Form::kPlain, 0},
    {"sincos", kOpSincos, 0, true, 3, kPs, Form::kSincos, 0},
    {"mova", 46, 0, true, 1, 0, Form::kPlain, 0},
    {"texkill", kOpTexkill, 0, false, 0, kPs, Form::kTexkill, 0},
    {"texld", kOpTex, 0, true, 2, kPs, Form::kTexld, 0},
    {"texldp", kOpTex, kTexldProject, true, 2, kPs, Form::kTexld, 0},
    {"texldb", kOpTex, kTexldBias, true, 2, kPs, Form::kTexld, 0},
    {"expp", 78, 0, true, 1, kVs, Form::kPlain, 0},
    {"logp", 79, 0, true, 1, kVs, Form::kPlain, 0},
    {"cmp", 88, 0, true, 3, kPs, Form::kPlain, 0},
    {"dp2add", 90, 0, true, 3, kPs, Form::kPlain, 0},
    {"dsx", 91, 0, true, 1, 0, Form::kPlain, 0},
    {"dsy", 92, 0, true, 1, 0, Form::kPlain, 0},
    {"texldl", 95, 0, true, 2, 0, Form::kTexld, 0},
};

// Vertex input usages, in D3DDECLUSAGE order.
const char* const kUsageNames[] = {
    "position", "blendweight", "blendindices", "normal", "psize", "texcoord", "tangent",
    "binormal", "tessfactor",  "positiont",    "color",  "fog",   "depth",    "sample",
};

// ---- Small text helpers --------------------------------------------------------------------

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    c = Lower(c);
    return c >= 'a' && c <= 'z';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string LowerCopy(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = Lower(c);
    return out;
}

// Reads a run of decimal digits; values beyond a million saturate (no register gets that far).
uint32_t ReadNumber(std::string_view& s) {
    uint32_t value = 0;
    while (!s.empty() && IsDigit(s.front())) {
        if (value < 1000000)
            value = value * 10 + static_cast<uint32_t>(s.front() - '0');
        s.remove_prefix(1);
    }
    return value;
}

// Quotes operator text in a message, shortened so a hostile line cannot flood the output.
std::string Quote(std::string_view s) {
    constexpr size_t kLimit = 40;
    std::string out = "'";
    out.append(s.substr(0, kLimit));
    if (s.size() > kLimit)
        out += "...";
    out += "'";
    return out;
}

// Component letter to index 0-3; `set` records whether xyzw or rgba letters were used.
int ComponentIndex(char c, int& set) {
    static const char kXyzw[] = "xyzw";
    static const char kRgba[] = "rgba";
    for (int i = 0; i < 4; ++i) {
        int which = (c == kXyzw[i]) ? 1 : (c == kRgba[i]) ? 2 : 0;
        if (which == 0)
            continue;
        if (set != 0 && set != which)
            return -1;
        set = which;
        return i;
    }
    return -1;
}

// Profile string to profile; accepts "vs.1.1", "vs_1_1" and upper case.
const Profile* FindProfile(std::string_view name) {
    std::string s = LowerCopy(Trim(name));
    for (char& c : s) {
        if (c == '.')
            c = '_';
    }
    if (s == "vs_1_1")
        return &kVertex11;
    if (s == "ps_2_0")
        return &kPixel20;
    return nullptr;
}

// ---- Lines ---------------------------------------------------------------------------------

// Cuts the comment off a line: `//` or `;` to its end. Done before anything else reads the line,
// so bytes of any kind may appear in comments.
std::string_view CutComment(std::string_view raw) {
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == ';' || (raw[i] == '/' && i + 1 < raw.size() && raw[i + 1] == '/'))
            return raw.substr(0, i);
    }
    return raw;
}

// Mnemonic suffixes: dcl carries its usage, everything else result modifiers. Gives the bare
// mnemonic, and the suffixes in order ("texld_sat_pp": "texld", then "sat" and "pp").
std::string SplitSuffixes(const std::string& mnemonic, std::vector<std::string>& suffixes) {
    for (size_t pos = mnemonic.find('_'); pos != std::string::npos;) {
        size_t next = mnemonic.find('_', pos + 1);
        suffixes.push_back(
            mnemonic.substr(pos + 1, next == std::string::npos ? next : next - pos - 1));
        pos = next;
    }
    return mnemonic.substr(0, mnemonic.find('_'));
}

// ---- Operands ------------------------------------------------------------------------------

struct Operand {
    std::string text;  // as written, for messages
    const RegisterKind* kind = nullptr;
    uint32_t number = 0;
    bool relative = false;
    bool negate = false;
    std::string components;  // letters after the '.', lower case
};

// ---- The assembler -------------------------------------------------------------------------

class Assembler {
  public:
    explicit Assembler(const Profile& profile) : profile_(profile) {}

    void Error(int line, const std::string& text) {
        ++errors_;
        if (errors_ > kMaxMessages)
            return;
        if (line > 0)
            messages_ += "line " + std::to_string(line) + ": ";
        messages_ += text;
        messages_ += '\n';
        if (errors_ == kMaxMessages)
            messages_ += "too many errors; stopping\n";
    }

    bool Stopped() const { return errors_ >= kMaxMessages; }

    // Assembles the lines of [begin, end), the first one numbered `first_line`.
    void Lines(const char* begin, const char* end, int first_line) {
        int line = first_line;
        const char* p = begin;
        while (p < end && !Stopped()) {
            const void* nl = std::memchr(p, '\n', static_cast<size_t>(end - p));
            const char* stop = nl ? static_cast<const char*>(nl) : end;
            Line(std::string_view(p, static_cast<size_t>(stop - p)), line);
            ++line;
            p = nl ? stop + 1 : end;
        }
    }

    ShaderAssembly Finish() {
        ShaderAssembly result;
        if (errors_ > 0) {
            result.messages = messages_;
            return result;
        }
        result.tokens.reserve(body_.size() + 2);
        result.tokens.push_back(profile_.version_token);
        result.tokens.insert(result.tokens.end(), body_.begin(), body_.end());
        result.tokens.push_back(kEndToken);
        result.ok = true;
        return result;
    }

  private:
    void Line(std::string_view raw, int line);
    bool PlainText(std::string_view text, int line);
    bool SplitOperands(std::string_view text, std::string_view rest, int line,
                       std::vector<std::string_view>& args);
    bool VersionLine(const std::string& mnemonic, int line);
    void Directive(const std::string& base, const std::string& mnemonic,
                   const std::vector<std::string>& suffixes,
                   const std::vector<std::string_view>& args, int line);
    void InstructionLine(const std::string& base, const std::vector<std::string>& suffixes,
                         const std::vector<std::string_view>& args, int line);
    bool ResultModifiers(const Instruction& ins, const std::vector<std::string>& suffixes, int line,
                         uint32_t& modifiers);
    bool ParseOperand(std::string_view text, int line, Operand& out);
    bool ReadRegister(std::string_view& s, int line, Operand& out);
    const RegisterKind* KindNamed(const std::string& name, const std::string& operand, int line);
    bool ReadIndex(std::string_view& s, int line, const RegisterKind& kind, uint32_t& number,
                   Operand& out);
    bool ReadComponents(std::string_view s, int line, Operand& out);
    const RegisterKind* FindKind(const Profile& profile, const std::string& letters) const;
    bool Destination(const Operand& op, int line, uint32_t modifiers, uint8_t access,
                     uint32_t& token);
    bool Source(const Operand& op, int line, uint32_t& token);
    bool Mask(const Operand& op, int line, uint32_t& mask);
    bool Swizzle(const Operand& op, int line, uint32_t& swizzle);
    void Emit(uint16_t opcode, uint32_t control, const std::vector<uint32_t>& params);
    void Define(const std::vector<std::string_view>& args, int line);
    void Declare(const std::string& usage, const std::vector<std::string_view>& args, int line);
    void Operation(const Instruction& ins, uint32_t modifiers,
                   const std::vector<std::string_view>& args, int line);
    bool ReadPorts(const Instruction& ins, const std::vector<Operand>& sources, int line);

    const Profile& profile_;
    std::vector<uint32_t> body_;
    std::string messages_;
    int errors_ = 0;
    bool seen_instruction_ = false;
};

// One line of text: empty, a version line, a directive (def, dcl) or an instruction.
void Assembler::Line(std::string_view raw, int line) {
    std::string_view text = CutComment(raw);
    if (!PlainText(text, line))
        return;
    text = Trim(text);
    if (text.empty())
        return;

    size_t split = 0;
    while (split < text.size() && !IsSpace(text[split]))
        ++split;
    std::string mnemonic = LowerCopy(text.substr(0, split));
    std::vector<std::string_view> args;
    if (!SplitOperands(text, Trim(text.substr(split)), line, args))
        return;

    if (VersionLine(mnemonic, line)) {
        if (!args.empty())
            Error(line, "the version line takes no operands");
        return;
    }
    std::vector<std::string> suffixes;
    std::string base = SplitSuffixes(mnemonic, suffixes);
    seen_instruction_ = true;
    if (base == "def" || base == "dcl")
        Directive(base, mnemonic, suffixes, args, line);
    else
        InstructionLine(base, suffixes, args, line);
}

// Code is printable ASCII (comments, cut off before, may hold anything). Another byte is named
// by its value, since it may not print.
bool Assembler::PlainText(std::string_view text, int line) {
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && !IsSpace(c)) || byte >= 0x7F) {
            static const char kHex[] = "0123456789ABCDEF";
            std::string hex = "0x";
            hex += kHex[byte >> 4];
            hex += kHex[byte & 15];
            Error(line, "unexpected byte " + hex + " outside a comment");
            return false;
        }
    }
    return true;
}

// The comma-separated operands after the mnemonic, trimmed; an empty one fails the whole line.
bool Assembler::SplitOperands(std::string_view text, std::string_view rest, int line,
                              std::vector<std::string_view>& args) {
    if (rest.empty())
        return true;
    size_t start = 0;
    for (size_t i = 0; i <= rest.size(); ++i) {
        if (i == rest.size() || rest[i] == ',') {
            args.push_back(Trim(rest.substr(start, i - start)));
            start = i + 1;
        }
    }
    for (std::string_view a : args) {
        if (a.empty()) {
            Error(line, "empty operand in " + Quote(text));
            return false;
        }
    }
    return true;
}

// def and dcl: no result modifiers; dcl's one suffix is its usage (dcl_position, dcl_2d).
void Assembler::Directive(const std::string& base, const std::string& mnemonic,
                          const std::vector<std::string>& suffixes,
                          const std::vector<std::string_view>& args, int line) {
    if (base == "def") {
        if (!suffixes.empty()) {
            Error(line, "'def' takes no modifiers");
            return;
        }
        Define(args, line);
        return;
    }
    if (suffixes.size() > 1) {
        Error(line, "bad declaration " + Quote(mnemonic));
        return;
    }
    Declare(suffixes.empty() ? std::string() : suffixes[0], args, line);
}

// An instruction of the table: known, available in this profile, its suffixes result modifiers.
void Assembler::InstructionLine(const std::string& base, const std::vector<std::string>& suffixes,
                                const std::vector<std::string_view>& args, int line) {
    const Instruction* ins = nullptr;
    for (const Instruction& candidate : kInstructions) {
        if (base == candidate.name)
            ins = &candidate;
    }
    if (!ins) {
        Error(line, "unknown instruction " + Quote(base));
        return;
    }
    if (!(ins->profiles & (profile_.pixel ? kPs : kVs))) {
        Error(line, "instruction " + Quote(base) + " is not available in " + profile_.name);
        return;
    }
    uint32_t modifiers = 0;
    if (!ResultModifiers(*ins, suffixes, line, modifiers))
        return;
    Operation(*ins, modifiers, args, line);
}

// _sat and _pp, which only ps_2_0 has, and only on instructions that write a result.
bool Assembler::ResultModifiers(const Instruction& ins, const std::vector<std::string>& suffixes,
                                int line, uint32_t& modifiers) {
    for (const std::string& s : suffixes) {
        uint32_t bit = s == "sat" ? kSaturate : s == "pp" ? kPartialPrecision : 0;
        if (bit == 0) {
            Error(line, "unknown modifier " + Quote("_" + s));
            return false;
        }
        if (!profile_.pixel) {
            Error(line, "modifier " + Quote("_" + s) + " is not available in " + profile_.name);
            return false;
        }
        if (!ins.has_destination) {
            Error(line, Quote(ins.name) + " takes no modifiers");
            return false;
        }
        modifiers |= bit;
    }
    return true;
}

// A version line names a shader model; it must come first and agree with the profile.
bool Assembler::VersionLine(const std::string& mnemonic, int line) {
    if (mnemonic.size() < 4 ||
        (mnemonic.compare(0, 3, "vs_") != 0 && mnemonic.compare(0, 3, "vs.") != 0 &&
         mnemonic.compare(0, 3, "ps_") != 0 && mnemonic.compare(0, 3, "ps.") != 0)) {
        return false;
    }
    if (!IsDigit(mnemonic[3]))
        return false;
    const Profile* named = FindProfile(mnemonic);
    if (!named) {
        Error(line, "unsupported shader version " + Quote(mnemonic));
    } else if (named != &profile_) {
        Error(line, "version " + Quote(mnemonic) + " does not match profile " + profile_.name);
    } else if (seen_instruction_) {
        Error(line, "the version line must come before every instruction");
    }
    seen_instruction_ = true;
    return true;
}

const RegisterKind* Assembler::FindKind(const Profile& profile, const std::string& letters) const {
    for (size_t i = 0; i < profile.register_count; ++i) {
        if (letters == profile.registers[i].name)
            return &profile.registers[i];
    }
    return nullptr;
}

// Grammar: ['-'] name [number] ['[' index ']'] ['.' components]
// where index is "a0.x", "a0.x + n", "n + a0.x" or "n" (vs_1_1 constants only). Read without its
// spaces and in lower case; each step takes its part off the front.
bool Assembler::ParseOperand(std::string_view original, int line, Operand& out) {
    out = Operand();
    out.text = std::string(original);
    std::string compact;
    for (char c : original) {
        if (!IsSpace(c))
            compact += Lower(c);
    }
    std::string_view s = compact;

    // Negation, the one source modifier both profiles have, comes before the name.
    if (!s.empty() && s.front() == '-') {
        out.negate = true;
        s.remove_prefix(1);
    }
    return ReadRegister(s, line, out) && ReadComponents(s, line, out);
}

// The register: name, number and bracketed index. Sets the operand's kind, number and relative.
bool Assembler::ReadRegister(std::string_view& s, int line, Operand& out) {
    size_t letters = 0;
    while (letters < s.size() && IsLetter(s[letters]))
        ++letters;
    std::string name(s.substr(0, letters));
    s.remove_prefix(letters);
    bool has_number = !s.empty() && IsDigit(s.front());
    uint32_t number = ReadNumber(s);

    const RegisterKind* kind = KindNamed(name, out.text, line);
    if (!kind)
        return false;
    bool bracket = !s.empty() && s.front() == '[';
    if (kind->numbered && !has_number && !bracket) {
        Error(line, "register " + Quote(out.text) + " needs a number");
        return false;
    }
    if (!kind->numbered && has_number) {
        Error(line, "bad register " + Quote(out.text));
        return false;
    }
    if (bracket && !ReadIndex(s, line, *kind, number, out))
        return false;

    uint32_t index = kind->numbered ? number : kind->fixed_number;
    if (kind->numbered && number >= kind->count) {
        Error(line, "register index out of range in " + Quote(out.text) + " (" + profile_.name +
                        " has " + kind->display + "0 to " + kind->display +
                        std::to_string(kind->count - 1) + ")");
        return false;
    }
    out.kind = kind;
    out.number = index;
    return true;
}

// The kind of register a name gives in this profile. A name only the other profile has is
// reported as unavailable here rather than unknown, which tells the writer what went wrong.
const RegisterKind* Assembler::KindNamed(const std::string& name, const std::string& operand,
                                         int line) {
    const RegisterKind* kind = FindKind(profile_, name);
    if (kind)
        return kind;
    const Profile& other = profile_.pixel ? kVertex11 : kPixel20;
    if (!name.empty() && FindKind(other, name)) {
        Error(line, "register " + Quote(operand) + " is not available in " + profile_.name);
    } else {
        Error(line, "bad register " + Quote(operand));
    }
    return nullptr;
}

// The text between the brackets of an index: numbers and at most one a0 (or a0.x), joined by '+'.
// The numbers add to `number`; false when the text has any other form.
bool IndexParts(std::string_view index, uint32_t& number, bool& address) {
    bool bad = index.empty();
    while (!index.empty() && !bad) {
        if (index.substr(0, 2) == "a0") {
            index.remove_prefix(2);
            if (index.substr(0, 2) == ".x")
                index.remove_prefix(2);
            bad = address;
            address = true;
        } else if (IsDigit(index.front())) {
            number += ReadNumber(index);  // each part is capped, so no overflow
        } else {
            bad = true;
        }
        if (!index.empty() && !bad) {
            bad = index.front() != '+' || index.size() == 1;
            index.remove_prefix(1);
        }
    }
    return !bad;
}

// The bracketed index after a register, taken off `s`, its numbers added to `number`. Indexing
// through a0 makes the operand relative, which only vs_1_1 constants can be.
bool Assembler::ReadIndex(std::string_view& s, int line, const RegisterKind& kind, uint32_t& number,
                          Operand& out) {
    size_t close = s.find(']');
    if (close == std::string_view::npos) {
        Error(line, "missing ']' in " + Quote(out.text));
        return false;
    }
    std::string_view index = s.substr(1, close - 1);
    s.remove_prefix(close + 1);
    bool address = false;
    if (!IndexParts(index, number, address)) {
        Error(line, "bad register index in " + Quote(out.text));
        return false;
    }
    if (address && (profile_.pixel || kind.type != kConst)) {
        Error(line,
              "relative addressing is only available for vs_1_1 constants, in " + Quote(out.text));
        return false;
    }
    out.relative = address;
    return true;
}

// What may follow the register: a '.' and the letters of a write mask or a swizzle (which one
// depends on the operand's place; Mask and Swizzle read them), and nothing else. A modifier
// suffix such as _abs or _bx2 belongs to other shader models.
bool Assembler::ReadComponents(std::string_view s, int line, Operand& out) {
    if (!s.empty() && s.front() == '_') {
        Error(line, "source modifier " + Quote(s.substr(0, s.find('.'))) + " is not available in " +
                        profile_.name);
        return false;
    }
    if (!s.empty() && s.front() == '.') {
        s.remove_prefix(1);
        out.components = std::string(s);
        s = {};
        if (out.components.empty()) {
            Error(line, "missing components after '.' in " + Quote(out.text));
            return false;
        }
    }
    if (!s.empty()) {
        Error(line, "unexpected text in operand " + Quote(out.text));
        return false;
    }
    return true;
}

bool Assembler::Mask(const Operand& op, int line, uint32_t& mask) {
    mask = kFullMask;
    if (op.components.empty())
        return true;
    mask = 0;
    int set = 0;
    int previous = -1;
    for (char c : op.components) {
        int i = ComponentIndex(c, set);
        if (i <= previous || op.components.size() > 4) {
            Error(line, "bad write mask in " + Quote(op.text) +
                            " (components in xyzw order, each at most once)");
            return false;
        }
        previous = i;
        mask |= 1u << i;
    }
    return true;
}

bool Assembler::Swizzle(const Operand& op, int line, uint32_t& swizzle) {
    swizzle = kIdentitySwizzle;
    if (op.components.empty())
        return true;
    if (op.components.size() > 4) {
        Error(line, "bad swizzle in " + Quote(op.text));
        return false;
    }
    int set = 0;
    int picked[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < 4; ++i) {
        // Fewer than four letters repeat the last one: .xy is .xyyy.
        char c = op.components[i < op.components.size() ? i : op.components.size() - 1];
        picked[i] = ComponentIndex(c, set);
        if (picked[i] < 0) {
            Error(line, "bad swizzle in " + Quote(op.text));
            return false;
        }
    }
    swizzle = 0;
    for (int i = 0; i < 4; ++i)
        swizzle |= static_cast<uint32_t>(picked[i]) << (2 * i);
    if (profile_.pixel) {
        // ps_2_0 has no arbitrary swizzle: identity, replicate and three rotations only.
        bool replicate = picked[0] == picked[1] && picked[1] == picked[2] && picked[2] == picked[3];
        bool allowed = replicate || swizzle == kIdentitySwizzle || swizzle == 0xC9 /* yzxw */ ||
                       swizzle == 0xD2 /* zxyw */ || swizzle == 0x1B /* wzyx */;
        if (!allowed) {
            Error(line, "swizzle in " + Quote(op.text) +
                            " is not available in ps_2_0 (use .xyzw, .yzxw, .zxyw, .wzyx or one "
                            "component)");
            return false;
        }
    }
    return true;
}

bool Assembler::Destination(const Operand& op, int line, uint32_t modifiers, uint8_t access,
                            uint32_t& token) {
    if (!(op.kind->access & access)) {
        Error(line, "register " + Quote(op.text) + " cannot be written here");
        return false;
    }
    if (op.negate || op.relative) {
        Error(line, "bad destination " + Quote(op.text));
        return false;
    }
    uint32_t mask = 0;
    if (!Mask(op, line, mask))
        return false;
    token = kParameterBit | RegisterTypeBits(op.kind->type) | op.number | (mask << kMaskShift) |
            modifiers;
    return true;
}

bool Assembler::Source(const Operand& op, int line, uint32_t& token) {
    if (!(op.kind->access & kRead)) {
        if (op.kind->type == kAddress && !profile_.pixel) {
            Error(line, "a0 is read only through relative addressing, as in c[a0.x + 4]");
        } else {
            Error(line, "register " + Quote(op.text) + " cannot be read");
        }
        return false;
    }
    uint32_t swizzle = 0;
    if (!Swizzle(op, line, swizzle))
        return false;
    token = kParameterBit | RegisterTypeBits(op.kind->type) | op.number |
            (swizzle << kSwizzleShift) | (op.negate ? kSourceNegate : 0) |
            (op.relative ? kRelative : 0);
    return true;
}

void Assembler::Emit(uint16_t opcode, uint32_t control, const std::vector<uint32_t>& params) {
    uint32_t token = opcode | control;
    if (profile_.pixel)
        token |= static_cast<uint32_t>(params.size()) << kLengthShift;
    body_.push_back(token);
    body_.insert(body_.end(), params.begin(), params.end());
}

// vs_1_1 reads at most one constant and one input register per instruction.
bool Assembler::ReadPorts(const Instruction& ins, const std::vector<Operand>& sources, int line) {
    if (profile_.pixel)
        return true;
    for (uint32_t type : {uint32_t{kConst}, uint32_t{kInput}}) {
        const Operand* first = nullptr;
        for (const Operand& op : sources) {
            if (op.kind->type != type)
                continue;
            if (!first) {
                first = &op;
            } else if (op.number != first->number || op.relative != first->relative) {
                Error(line, Quote(ins.name) + std::string(" reads two different ") +
                                (type == kConst ? "constant" : "input") +
                                " registers; vs_1_1 reads one per instruction");
                return false;
            }
        }
    }
    return true;
}

void Assembler::Operation(const Instruction& ins, uint32_t modifiers,
                          const std::vector<std::string_view>& args, int line) {
    size_t expected =
        (ins.has_destination ? 1 : 0) + ins.sources + (ins.form == Form::kTexkill ? 1 : 0);
    if (args.size() != expected) {
        Error(line, Quote(ins.name) + " takes " + std::to_string(expected) + " operand" +
                        (expected == 1 ? "" : "s") + ", got " + std::to_string(args.size()));
        return;
    }
    std::vector<Operand> ops(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        if (!ParseOperand(args[i], line, ops[i]))
            return;
    }
    std::vector<uint32_t> params;
    uint32_t token = 0;

    if (ins.form == Form::kTexkill) {
        const Operand& op = ops[0];
        if (op.kind->type != kTemp && op.kind->type != kTexture) {
            Error(line, "'texkill' takes a t# or r# register, not " + Quote(op.text));
            return;
        }
        // texkill's operand is read but encoded as a destination parameter.
        if (!Destination(op, line, modifiers, kRead, token))
            return;
        Emit(ins.opcode, ins.control, {token});
        return;
    }

    size_t first_source = 0;
    if (ins.has_destination) {
        if (!Destination(ops[0], line, modifiers, kWrite, token))
            return;
        params.push_back(token);
        first_source = 1;
    }
    std::vector<Operand> sources(ops.begin() + first_source, ops.end());
    for (size_t i = 0; i < sources.size(); ++i) {
        const Operand& op = sources[i];
        bool sampler_slot = ins.form == Form::kTexld && i == 1;
        if ((op.kind->type == kSampler && profile_.pixel) != sampler_slot) {
            Error(line, sampler_slot ? Quote(ins.name) + " samples through an s# register, not " +
                                           Quote(op.text)
                                     : "sampler " + Quote(op.text) + " is read only by texld");
            return;
        }
        if (sampler_slot && (op.negate || !op.components.empty())) {
            Error(line, "sampler " + Quote(op.text) + " takes no swizzle or modifier");
            return;
        }
        if (ins.form == Form::kMatrix && i == 1) {
            if (op.negate || !op.components.empty()) {
                Error(line,
                      "the matrix operand " + Quote(op.text) + " takes no swizzle or modifier");
                return;
            }
            if (!op.relative && op.number + ins.rows > op.kind->count) {
                Error(line, "register index out of range: " + Quote(ins.name) + " reads " +
                                std::to_string(ins.rows) + " registers from " + Quote(op.text));
                return;
            }
        }
        if (!Source(op, line, token))
            return;
        params.push_back(token);
    }
    if (!ReadPorts(ins, sources, line))
        return;

    if (ins.form == Form::kTexld && ops[0].kind->type != kTemp) {
        Error(line, Quote(ins.name) + " writes an r# register, not " + Quote(ops[0].text));
        return;
    }
    if (ins.form == Form::kSincos) {
        uint32_t mask = (params[0] >> kMaskShift) & kFullMask;
        if (mask != 1 && mask != 2 && mask != 3) {
            Error(line, "'sincos' writes .x, .y or .xy");
            return;
        }
        uint32_t swizzle = (params[1] >> kSwizzleShift) & 0xFF;
        if (swizzle != 0x00 && swizzle != 0x55 && swizzle != 0xAA && swizzle != 0xFF) {
            Error(line, "'sincos' reads one component: use a swizzle like .x");
            return;
        }
        if (sources[1].kind->type != kConst || sources[2].kind->type != kConst) {
            Error(line, "'sincos' takes its two helper values from c# registers");
            return;
        }
    }
    Emit(ins.opcode, ins.control, params);
}

// def cN, x, y, z, w
void Assembler::Define(const std::vector<std::string_view>& args, int line) {
    if (args.size() != 5) {
        Error(line, "'def' takes 5 operands, got " + std::to_string(args.size()));
        return;
    }
    Operand dst;
    if (!ParseOperand(args[0], line, dst))
        return;
    if (!(dst.kind->access & kDefine) || dst.relative || dst.negate || !dst.components.empty()) {
        Error(line, "'def' defines a whole c# register, not " + Quote(dst.text));
        return;
    }
    std::vector<uint32_t> params = {kParameterBit | RegisterTypeBits(dst.kind->type) | dst.number |
                                    (kFullMask << kMaskShift)};
    for (size_t i = 1; i < 5; ++i) {
        std::string_view s = args[i];
        bool negative = false;
        if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
            negative = s.front() == '-';
            s.remove_prefix(1);
        }
        float value = 0.0f;
        // Only plain decimal numbers: no inf, nan or hexadecimal forms.
        bool plain = !s.empty() && (IsDigit(s.front()) || s.front() == '.');
        auto parsed = plain ? std::from_chars(s.data(), s.data() + s.size(), value)
                            : std::from_chars_result{s.data(), std::errc::invalid_argument};
        // An 'f' suffix, as in 1.0f, is common in shader text.
        const char* end = parsed.ptr;
        if (parsed.ec == std::errc() && end < s.data() + s.size() && Lower(*end) == 'f')
            ++end;
        if (parsed.ec != std::errc() || end != s.data() + s.size()) {
            Error(line, "bad number " + Quote(args[i]) + " in 'def'");
            return;
        }
        if (negative)
            value = -value;
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        params.push_back(bits);
    }
    Emit(kOpDef, 0, params);
}

// vs_1_1: dcl_<usage>[index] v#[.mask]      ps_2_0: dcl t#|v#[.mask], dcl_2d|cube|volume s#
void Assembler::Declare(const std::string& usage, const std::vector<std::string_view>& args,
                        int line) {
    if (args.size() != 1) {
        Error(line, "'dcl' takes 1 operand, got " + std::to_string(args.size()));
        return;
    }
    Operand reg;
    if (!ParseOperand(args[0], line, reg))
        return;
    if (!(reg.kind->access & kDeclare) || reg.relative || reg.negate) {
        Error(line, "register " + Quote(reg.text) + " cannot be declared");
        return;
    }
    uint32_t mask = kFullMask;
    if (!Mask(reg, line, mask))
        return;
    uint32_t dcl_token = kParameterBit;

    if (!profile_.pixel) {
        std::string_view u = usage;
        size_t letters = 0;
        while (letters < u.size() && IsLetter(u[letters]))
            ++letters;
        std::string_view name = u.substr(0, letters);
        std::string_view digits = u.substr(letters);
        bool digits_ok = digits.size() <= 2;
        for (char c : digits)
            digits_ok = digits_ok && IsDigit(c);
        uint32_t index = digits_ok ? ReadNumber(digits) : 16;
        int found = -1;
        for (int i = 0; i < static_cast<int>(sizeof kUsageNames / sizeof kUsageNames[0]); ++i) {
            if (name == kUsageNames[i])
                found = i;
        }
        if (usage.empty()) {
            Error(line, "vs_1_1 declarations name a usage, as in dcl_position v0");
            return;
        }
        if (found < 0 || index > 15) {
            Error(line, "unknown usage " + Quote("dcl_" + usage));
            return;
        }
        dcl_token |= static_cast<uint32_t>(found) | (index << kUsageIndexShift);
    } else if (reg.kind->type == kSampler) {
        uint32_t type = usage == "2d" ? 2 : usage == "cube" ? 3 : usage == "volume" ? 4 : 0;
        if (type == 0) {
            Error(line, "samplers are declared with dcl_2d, dcl_cube or dcl_volume");
            return;
        }
        if (!reg.components.empty()) {
            Error(line, "sampler " + Quote(reg.text) + " takes no write mask");
            return;
        }
        dcl_token |= type << kSamplerTypeShift;
    } else if (!usage.empty()) {
        Error(line, Quote("dcl_" + usage) + " is not available for " + Quote(reg.text) +
                        " in ps_2_0; use plain dcl");
        return;
    }
    uint32_t reg_token =
        kParameterBit | RegisterTypeBits(reg.kind->type) | reg.number | (mask << kMaskShift);
    Emit(kOpDcl, 0, {dcl_token, reg_token});
}

// Recognises "// entry NAME PROFILE" and gives NAME and PROFILE.
bool EntryHeader(std::string_view line, std::string_view& name, std::string_view& profile) {
    line = Trim(line);
    if (line.substr(0, 2) != "//")
        return false;
    line = Trim(line.substr(2));
    std::string_view words[3];
    for (std::string_view& w : words) {
        size_t n = 0;
        while (n < line.size() && !IsSpace(line[n]))
            ++n;
        w = line.substr(0, n);
        line = Trim(line.substr(n));
    }
    if (words[0] != "entry" || words[1].empty() || words[2].empty() || !line.empty())
        return false;
    name = words[1];
    profile = words[2];
    return true;
}

ShaderAssembly Failure(const std::string& message) {
    ShaderAssembly result;
    result.messages = message + "\n";
    return result;
}

// Checks the arguments every entry point shares; nullptr when they are usable.
const char* CheckText(const char* text, size_t size) {
    if (!text && size > 0)
        return "no text";
    if (size > kMaxTextSize)
        return "shader text is too large (the limit is 4 MiB)";
    return nullptr;
}

}  // namespace

ShaderAssembly AssembleShader(const char* text, size_t size, const char* profile) {
    if (const char* problem = CheckText(text, size))
        return Failure(problem);
    const Profile* p = profile ? FindProfile(profile) : nullptr;
    if (!p)
        return Failure("unsupported profile " + Quote(profile ? profile : "(none)"));
    Assembler assembler(*p);
    if (size > 0)
        assembler.Lines(text, text + size, 1);
    return assembler.Finish();
}

ShaderAssembly AssembleShaderSection(const char* text, size_t size, const char* entry,
                                     const char* profile) {
    if (const char* problem = CheckText(text, size))
        return Failure(problem);
    const Profile* p = profile ? FindProfile(profile) : nullptr;
    if (!p)
        return Failure("unsupported profile " + Quote(profile ? profile : "(none)"));
    std::string_view wanted = entry ? entry : "";

    // Find the header of the entry, the line it is on, and where its section ends.
    const char* end = text + size;
    const char* body = nullptr;
    const char* body_end = end;
    int header_line = 0;
    int line = 1;
    for (const char* q = text; q && q < end; ++line) {
        const void* nl = std::memchr(q, '\n', static_cast<size_t>(end - q));
        const char* stop = nl ? static_cast<const char*>(nl) : end;
        std::string_view name, named_profile;
        if (EntryHeader(std::string_view(q, static_cast<size_t>(stop - q)), name, named_profile)) {
            if (body && body_end == end)
                body_end = q;
            if (name == wanted) {
                std::string at = "line " + std::to_string(line) + ": ";
                if (body) {
                    return Failure(at + "entry " + Quote(wanted) +
                                   " appears again (first at line " + std::to_string(header_line) +
                                   ")");
                }
                if (FindProfile(named_profile) != p) {
                    return Failure(at + "entry " + Quote(wanted) + " is written for " +
                                   Quote(named_profile) + ", not " + p->name);
                }
                body = nl ? stop + 1 : end;
                header_line = line;
            }
        }
        q = nl ? stop + 1 : nullptr;
    }
    if (!body)
        return Failure("entry " + Quote(wanted) + " not found");
    Assembler assembler(*p);
    assembler.Lines(body, body_end, header_line + 1);
    return assembler.Finish();
}
