// PostScript calculator functions (type 4): the program text compiled into a
// flat list of instructions, if and ifelse turned into forward branches, and
// a run on a bounded operand stack. Every instruction runs at most once, so
// a run costs at most the program's length; nesting, program length and the
// stack are bounded, and any error ends the run as a failure.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "filters/pdf/graphics/functions_internal.h"
#include "filters/pdf/lifecycle/heap.h"

namespace {

// Compiles calculator text once and runs it on doubles. CompileCalculator splits the text into
// words and appends one PdfCalcOp per number, operator or brace to a Code list; when it meets if
// or ifelse it goes back and overwrites the brace instructions with branches. RunCalculator pushes
// the inputs on a Machine, steps through the program and hands each operator to the helper for its
// group. A helper that returns false ends the run, so the half-changed stack it leaves is not used
// again. Only a program that compiled completely is stored in the PdfFunction.
constexpr uint32_t kMaxInstructions = 1u << 16;
constexpr uint32_t kMaxNesting = 64;
constexpr uint32_t kStackSize = 100;
constexpr double kPi = 3.14159265358979323846;

// One byte per instruction. The operators from kAbs to kXor must stay contiguous and in the order
// of kNames, since OperatorCode computes the code from the position of the name.
enum PdfCalcCode : uint8_t {
    kPush,
    kNop,
    kJumpIfFalse,  // pops a boolean
    kJump,
    // Operators, in the order of kNames.
    kAbs,
    kAdd,
    kAnd,
    kAtan,
    kBitshift,
    kCeiling,
    kCopy,
    kCos,
    kCvi,
    kCvr,
    kDiv,
    kDup,
    kEq,
    kExch,
    kExp,
    kFalse,
    kFloor,
    kGe,
    kGt,
    kIdiv,
    kIndex,
    kLe,
    kLn,
    kLog,
    kLt,
    kMod,
    kMul,
    kNe,
    kNeg,
    kNot,
    kOr,
    kPop,
    kRoll,
    kRound,
    kSin,
    kSqrt,
    kSub,
    kTrue,
    kTruncate,
    kXor,
    kBlockOpen,  // compile time only: a procedure's start and end
    kBlockClose,
};

// The static_assert below compares only the number of names, so two swapped entries would compile
// and silently exchange two operators.
const char* const kNames[] = {
    "abs",   "add", "and",  "atan",  "bitshift", "ceiling", "copy",  "cos",  "cvi",      "cvr",
    "div",   "dup", "eq",   "exch",  "exp",      "false",   "floor", "ge",   "gt",       "idiv",
    "index", "le",  "ln",   "log",   "lt",       "mod",     "mul",   "ne",   "neg",      "not",
    "or",    "pop", "roll", "round", "sin",      "sqrt",    "sub",   "true", "truncate", "xor",
};
constexpr int kNameCount = sizeof kNames / sizeof kNames[0];
static_assert(kNameCount == kXor - kAbs + 1, "one name per operator");

// These end a word without a blank, so "{dup}" splits into three parts.
bool Delimiter(char c) {
    return c == '{' || c == '}' || c == '(' || c == ')' || c == '[' || c == ']' || c == '<' ||
           c == '>' || c == '/' || c == '%';
}

// A zero byte counts as blank, so no word contains one and ParseNumber can treat its copy as a C
// string.
bool Space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

// A growable instruction list in the document's heap.
struct Code {
    PdfCalcOp* ops = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
    PdfProc* proc = nullptr;

    // Appends one instruction, or returns false at the length limit or when memory runs out. The
    // list may move when it grows, so callers remember instructions by index and not by pointer.
    bool Add(PdfCalcOp op) {
        if (count == kMaxInstructions) return false;
        if (count == capacity) {
            uint32_t grow = capacity ? capacity * 2 : 64;
            // Doubling from 64 gives 128, 256 and so on up to exactly 65536; the clamp keeps the
            // cap if either constant changes.
            if (grow > kMaxInstructions) grow = kMaxInstructions;
            auto* block = static_cast<PdfCalcOp*>(PdfRealloc(proc, ops, grow * sizeof(PdfCalcOp)));
            if (!block) return false;
            // ops is replaced only after success, so after a failure the old block is still there
            // for CompileCalculator to free.
            ops = block;
            capacity = grow;
        }
        ops[count++] = op;
        return true;
    }
};

// Turns a word into a kPush instruction. The copy is needed because strtod wants a terminated
// string and the program text has only a length.
bool ParseNumber(const char* s, size_t n, PdfCalcOp* op) {
    char buf[64];
    if (n == 0 || n >= sizeof buf) return false;
    memcpy(buf, s, n);
    buf[n] = 0;
    char* end = nullptr;
    // A point or an exponent makes the number real even if its value is whole: "2" is an integer,
    // "2.0" and "2e0" are reals, which idiv and the bit operators refuse.
    bool integer = strpbrk(buf, ".eE") == nullptr;
    double v = strtod(buf, &end);
    // The whole word must be used up, so "12ab" is an error and not 12.
    if (end != buf + n || !isfinite(v)) return false;
    // An integer beyond 32 bits becomes a real, as PushNumber does for results.
    if (integer && (v > 2147483647.0 || v < -2147483648.0)) integer = false;
    *op = PdfCalcOp{kPush, 0, v, static_cast<uint8_t>(integer)};
    return true;
}

// Returns kAbs plus the position of the name, so "add" at position 1 gives kAdd; -1 means the word
// must be a number.
int OperatorCode(const char* s, size_t n) {
    for (int i = 0; i < kNameCount; ++i)
        if (strlen(kNames[i]) == n && memcmp(kNames[i], s, n) == 0) return kAbs + i;
    return -1;
}

// Per nesting level: the procedures just closed that an if or ifelse must
// take (their open and close instructions).
struct Pending {
    uint32_t count;
    // Entry 0 is the procedure written first, which for ifelse is the one to run on true.
    uint32_t open[2];
    uint32_t close[2];
};

}  // namespace

// Translates the text in one pass and returns false for any syntax error, limit or failed
// allocation, with the list freed and fn unchanged. Text after the closing outer brace is not
// read. "{}" compiles to an empty program, which leaves the inputs as the results.
bool CompileCalculator(const char* text, size_t length, PdfFunction* fn, PdfProc* proc) {
    Code code;
    code.proc = proc;
    // One more than the nesting limit, because level 0 is the outer program and procedures use
    // levels 1 to kMaxNesting.
    Pending pending[kMaxNesting + 1];
    uint32_t open_at[kMaxNesting + 1];
    uint32_t depth = 0;
    bool started = false, done = false, ok = true;
    size_t i = 0;
    while (ok && !done && i < length) {
        const char c = text[i];
        if (Space(c)) {
            ++i;
            continue;
        }
        if (c == '%') {
            while (i < length && text[i] != '\n' && text[i] != '\r') ++i;
            continue;
        }
        if (c == '{') {
            ++i;
            if (!started) {
                started = true;
                // The outer braces emit no instruction; only nested ones need a place for a
                // branch.
                pending[0].count = 0;
                continue;
            }
            // A procedure may follow only nothing or one other procedure.
            if (depth == kMaxNesting || pending[depth].count > 1) {
                ok = false;
                break;
            }
            // Remembers where the placeholder goes; if or ifelse later overwrites it, once the
            // branch target is known.
            open_at[++depth] = code.count;
            pending[depth].count = 0;
            ok = code.Add(PdfCalcOp{kBlockOpen, 0, 0, 0});
            continue;
        }
        if (!started) {
            ok = false;
            break;
        }
        if (c == '}') {
            ++i;
            // A procedure not yet taken by if or ifelse makes the close an error. With the same
            // check on every other word, this ensures no kBlockOpen or kBlockClose is left in a
            // finished program.
            if (pending[depth].count != 0) {
                ok = false;
                break;
            }
            if (depth == 0) {
                done = true;
                break;
            }
            // The closed procedure is recorded one level up, where the if or ifelse that takes it
            // will stand.
            Pending& outer = pending[depth - 1];
            outer.open[outer.count] = open_at[depth];
            outer.close[outer.count] = code.count;
            ++outer.count;
            --depth;
            ok = code.Add(PdfCalcOp{kBlockClose, 0, 0, 0});
            continue;
        }
        size_t start = i;
        while (i < length && !Space(text[i]) && !Delimiter(text[i])) ++i;
        // An empty word means a delimiter that has no place here, such as "[" or "/"; without this
        // check the loop would not advance.
        if (i == start) {
            ok = false;
            break;
        }
        const char* word = text + start;
        const size_t n = i - start;
        Pending& p = pending[depth];
        if (n == 2 && memcmp(word, "if", 2) == 0) {
            if (p.count != 1) {
                ok = false;
                break;
            }
            // False skips to the next instruction to be added. In "{ dup 0 lt { neg } if }" the
            // open brace is instruction 3 and the close is 5, so 3 becomes a jump to 6, which here
            // is the end of the program.
            code.ops[p.open[0]] = PdfCalcOp{kJumpIfFalse, code.count, 0, 0};
            code.ops[p.close[0]].code = kNop;
            p.count = 0;
            continue;
        }
        if (n == 6 && memcmp(word, "ifelse", 6) == 0) {
            if (p.count != 2) {
                ok = false;
                break;
            }
            // False enters the second procedure just past its open brace. In "{ 0 gt { 1 } { 2 }
            // ifelse }" the braces are instructions 2, 4, 5 and 7: 2 jumps to 6 on false, and 4
            // jumps to 8 so that true does not run on into the second procedure.
            code.ops[p.open[0]] = PdfCalcOp{kJumpIfFalse, p.open[1] + 1, 0, 0};
            code.ops[p.close[0]] = PdfCalcOp{kJump, code.count, 0, 0};
            code.ops[p.open[1]].code = kNop;
            code.ops[p.close[1]].code = kNop;
            p.count = 0;
            continue;
        }
        // Only if, ifelse or a second procedure may follow a procedure.
        if (p.count != 0) {
            ok = false;
            break;
        }
        PdfCalcOp op{};
        const int named = OperatorCode(word, n);
        if (named >= 0)
            op = PdfCalcOp{static_cast<uint8_t>(named), 0, 0, 0};
        else if (!ParseNumber(word, n, &op))
            ok = false;
        if (ok) ok = code.Add(op);
    }
    // Also reached when the text ends before the outer brace is closed.
    if (!ok || !done) {
        if (code.ops) PdfFree(proc, code.ops);
        return false;
    }
    fn->program = code.ops;
    fn->program_length = code.count;
    // Counts the capacity, not the length, since the list is not shrunk and that is the memory
    // held.
    fn->bytes += code.capacity * sizeof(PdfCalcOp);
    return true;
}

namespace {

// All kinds share a double, which holds every 32-bit integer exactly; booleans are 0 or 1.
struct Value {
    double v;
    uint8_t kind;  // 0 integer, 1 real, 2 boolean
};

enum : uint8_t { kInt = 0, kReal = 1, kBool = 2 };

// The operand stack. Push and Pop check the bounds, so the helpers need their own checks only
// where they touch the array directly.
struct Machine {
    Value stack[kStackSize];
    uint32_t top = 0;

    bool Push(double v, uint8_t kind) {
        if (top == kStackSize) return false;
        stack[top++] = Value{v, kind};
        return true;
    }
    // An integer result stays one while it fits 32 bits.
    bool PushNumber(double v, bool integer) {
        if (!isfinite(v)) return false;
        // 2147483647 + 1 thus goes on as the real 2147483648 instead of wrapping.
        if (integer && (v > 2147483647.0 || v < -2147483648.0)) integer = false;
        return Push(v, integer ? kInt : kReal);
    }
    bool Pop(Value* out) {
        if (top == 0) return false;
        *out = stack[--top];
        return true;
    }
    bool PopNumber(Value* out) { return Pop(out) && out->kind != kBool; }
    // Refuses reals even when whole, so counts for copy, index and roll must be integers; the
    // range of kInt keeps the cast exact.
    bool PopInt(int64_t* out) {
        Value v;
        if (!Pop(&v) || v.kind != kInt) return false;
        *out = static_cast<int64_t>(v.v);
        return true;
    }
};

bool Compare(Machine& m, uint8_t code) {
    Value b, a;
    // The right operand is on top and comes off first: "3 2 gt" compares a = 3 with b = 2.
    if (!m.Pop(&b) || !m.Pop(&a)) return false;
    if (code == kEq || code == kNe) {
        // A boolean and a number are unequal, not an error; only the ordering operators below
        // reject booleans.
        if ((a.kind == kBool) != (b.kind == kBool)) return m.Push(code == kNe, kBool);
        return m.Push((a.v == b.v) == (code == kEq), kBool);
    }
    if (a.kind == kBool || b.kind == kBool) return false;
    bool r = false;
    switch (code) {
        case kGe:
            r = a.v >= b.v;
            break;
        case kGt:
            r = a.v > b.v;
            break;
        case kLe:
            r = a.v <= b.v;
            break;
        default:
            r = a.v < b.v;
            break;
    }
    return m.Push(r, kBool);
}

// and, or, xor: on two booleans, or bitwise on two integers.
bool Logical(Machine& m, uint8_t code) {
    Value b, a;
    if (!m.Pop(&b) || !m.Pop(&a)) return false;
    if (a.kind == kBool && b.kind == kBool) {
        const bool x = a.v != 0, y = b.v != 0;
        const bool r = code == kAnd ? (x && y) : code == kOr ? (x || y) : (x != y);
        return m.Push(r, kBool);
    }
    if (a.kind != kInt || b.kind != kInt) return false;
    const int32_t x = static_cast<int32_t>(a.v), y = static_cast<int32_t>(b.v);
    const int32_t r = code == kAnd ? (x & y) : code == kOr ? (x | y) : (x ^ y);
    return m.Push(r, kInt);
}

// Two-operand arithmetic. The result is an integer only if both operands are, except that div, exp
// and atan give reals, and overflow to infinity or NaN fails in PushNumber.
bool Arithmetic(Machine& m, uint8_t code) {
    Value b, a;
    if (!m.PopNumber(&b) || !m.PopNumber(&a)) return false;
    const bool ints = a.kind == kInt && b.kind == kInt;
    switch (code) {
        case kAdd:
            return m.PushNumber(a.v + b.v, ints);
        case kSub:
            return m.PushNumber(a.v - b.v, ints);
        case kMul:
            return m.PushNumber(a.v * b.v, ints);
        case kDiv:
            return b.v != 0 && m.PushNumber(a.v / b.v, false);
        case kIdiv:
        case kMod: {
            if (!ints || b.v == 0) return false;
            // Divided in 64 bits because -2147483648 / -1 does not fit 32; PushNumber then makes
            // the quotient a real. Both operators truncate towards zero: -7 and 2 give -3 and -1.
            const int64_t x = static_cast<int64_t>(a.v), y = static_cast<int64_t>(b.v);
            return m.PushNumber(static_cast<double>(code == kIdiv ? x / y : x % y), true);
        }
        case kExp:
            return m.PushNumber(pow(a.v, b.v), false);
        case kAtan: {
            // The angle of 0 0 is undefined and ends the run.
            if (a.v == 0 && b.v == 0) return false;
            double deg = atan2(a.v, b.v) * 180.0 / kPi;
            // atan2 gives -180 to 180, the operator 0 to 360: "-1 0 atan" is -90, so 270.
            if (deg < 0) deg += 360.0;
            return m.PushNumber(deg, false);
        }
        default:  // bitshift
            if (!ints) return false;
            {
                // Shifting as unsigned brings zero bits in from the left, also for negative
                // numbers.
                const uint32_t x = static_cast<uint32_t>(static_cast<int32_t>(a.v));
                const int64_t s = static_cast<int64_t>(b.v);
                uint32_t r = 0;
                // Shifts of 32 or more places are undefined in C++, so they skip both lines and
                // give 0.
                if (s >= 0 && s < 32) r = x << s;
                if (s < 0 && s > -32) r = x >> -s;
                return m.Push(static_cast<int32_t>(r), kInt);
            }
    }
}

bool Unary(Machine& m, uint8_t code) {
    Value a;
    if (code == kNot) {
        if (!m.Pop(&a)) return false;
        if (a.kind == kBool) return m.Push(a.v == 0, kBool);
        if (a.kind != kInt) return false;
        return m.Push(~static_cast<int32_t>(a.v), kInt);
    }
    if (!m.PopNumber(&a)) return false;
    const bool integer = a.kind == kInt;
    switch (code) {
        case kAbs:
            return m.PushNumber(fabs(a.v), integer);
        case kNeg:
            return m.PushNumber(-a.v, integer);
        case kCeiling:
            return m.PushNumber(ceil(a.v), integer);
        case kFloor:
            return m.PushNumber(floor(a.v), integer);
        case kRound:
            // Halves go up: 2.5 gives 3 and -2.5 gives -2, where round() would give -3.
            return m.PushNumber(floor(a.v + 0.5), integer);
        case kTruncate:
            return m.PushNumber(trunc(a.v), integer);
        case kCvi: {
            const double t = trunc(a.v);
            // Unlike PushNumber, cvi must yield an integer, so a value that does not fit is an
            // error.
            if (t > 2147483647.0 || t < -2147483648.0) return false;
            return m.Push(t, kInt);
        }
        case kCvr:
            return m.Push(a.v, kReal);
        case kSqrt:
            return a.v >= 0 && m.PushNumber(sqrt(a.v), false);
        case kSin:
            return m.PushNumber(sin(a.v * kPi / 180.0), false);
        case kCos:
            return m.PushNumber(cos(a.v * kPi / 180.0), false);
        case kLn:
            return a.v > 0 && m.PushNumber(log(a.v), false);
        default:  // log
            return a.v > 0 && m.PushNumber(log10(a.v), false);
    }
}

bool Stack(Machine& m, uint8_t code) {
    Value a, b;
    switch (code) {
        case kDup:
            if (m.top == 0) return false;
            return m.Push(m.stack[m.top - 1].v, m.stack[m.top - 1].kind);
        case kExch:
            if (!m.Pop(&b) || !m.Pop(&a)) return false;
            return m.Push(b.v, b.kind) && m.Push(a.v, a.kind);
        case kPop:
            return m.Pop(&a);
        case kCopy: {
            int64_t n = 0;
            // n was popped already, so top counts only the operands that remain; the last test
            // covers the direct writes below, which bypass Push.
            if (!m.PopInt(&n) || n < 0 || n > m.top || m.top + n > kStackSize) return false;
            const uint32_t from = m.top - static_cast<uint32_t>(n);
            for (uint32_t i = 0; i < n; ++i) m.stack[m.top++] = m.stack[from + i];
            return true;
        }
        case kIndex: {
            int64_t n = 0;
            if (!m.PopInt(&n) || n < 0 || n >= m.top) return false;
            // 0 names the top element, 1 the one below it.
            const Value v = m.stack[m.top - 1 - n];
            return m.Push(v.v, v.kind);
        }
        default: {  // roll: n j
            int64_t j = 0, n = 0;
            if (!m.PopInt(&j) || !m.PopInt(&n) || n < 0 || n > m.top) return false;
            if (n == 0) return true;
            // Brings j into 0 to n - 1, since % keeps the sign: for n = 3, -1 becomes 2 and 4
            // becomes 1.
            j %= n;
            if (j < 0) j += n;
            Value moved[kStackSize];
            const uint32_t from = m.top - static_cast<uint32_t>(n);
            // Moves each element j places towards the top, wrapping round: "a b c 3 1 roll" gives
            // c a b. The separate array keeps elements from being overwritten before they are
            // read.
            for (int64_t i = 0; i < n; ++i) moved[(i + j) % n] = m.stack[from + i];
            memcpy(m.stack + from, moved, sizeof(Value) * static_cast<size_t>(n));
            return true;
        }
    }
}

}  // namespace

// Runs the program on fn->m inputs and writes fn->n outputs. On false, out may be partly written,
// so the caller has to fill it.
bool RunCalculator(const PdfFunction* fn, const double* in, double* out) {
    Machine m;
    for (uint16_t i = 0; i < fn->m; ++i)
        if (!m.Push(in[i], kReal)) return false;
    uint32_t pc = 0;
    while (pc < fn->program_length) {
        const PdfCalcOp& op = fn->program[pc++];
        bool ok = true;
        switch (op.code) {
            case kPush:
                ok = m.Push(op.value, op.is_int ? kInt : kReal);
                break;
            case kNop:
                break;
            case kJumpIfFalse: {
                Value c;
                ok = m.Pop(&c) && c.kind == kBool;
                // Targets lie ahead of the branch and may equal program_length, which ends the
                // loop.
                if (ok && c.v == 0) pc = op.jump;
                break;
            }
            case kJump:
                pc = op.jump;
                break;
            case kTrue:
            case kFalse:
                ok = m.Push(op.code == kTrue, kBool);
                break;
            case kEq:
            case kNe:
            case kGe:
            case kGt:
            case kLe:
            case kLt:
                ok = Compare(m, op.code);
                break;
            case kAnd:
            case kOr:
            case kXor:
                ok = Logical(m, op.code);
                break;
            case kAdd:
            case kSub:
            case kMul:
            case kDiv:
            case kIdiv:
            case kMod:
            case kExp:
            case kAtan:
            case kBitshift:
                ok = Arithmetic(m, op.code);
                break;
            case kDup:
            case kExch:
            case kPop:
            case kCopy:
            case kIndex:
            case kRoll:
                ok = Stack(m, op.code);
                break;
            // The remaining operators all take one operand.
            default:
                ok = Unary(m, op.code);
                break;
        }
        if (!ok) return false;
    }
    if (m.top < fn->n) return false;
    // The results are the top n values, deepest first; whatever lies below them is ignored.
    const uint32_t first = m.top - fn->n;
    for (uint16_t j = 0; j < fn->n; ++j) {
        const Value& v = m.stack[first + j];
        if (v.kind == kBool) return false;
        out[j] = v.v;
    }
    return true;
}
