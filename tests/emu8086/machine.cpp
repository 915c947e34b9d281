// The 8086 run of one .COM program: unicorn executes, capstone decodes for
// the operands and the messages, and the opcode map is checked here on the
// bytes themselves, so that nothing depends on what either library thinks
// an 8086 has.
#include "tests/emu8086/machine.h"

#include <capstone/capstone.h>
#include <stdio.h>
#include <string.h>
#include <unicorn/unicorn.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <unordered_map>
#include <stdexcept>

namespace emu8086 {

// As code() counts in that hook, a REP MOVSB with CX = 100 takes 101 off the instruction limit, so
// limits have to allow for long string operations.
const char* const REP_COUNTING_NOTE =
    "unicorn's code hook runs once before every iteration of a REP string instruction "
    "and once more when the instruction finds CX at 0, so REP with CX = n counts as n + 1 instructions";

// Each entry gets its own NUL and one more NUL ends the block: {"A=1", "B"} becomes 41 3D 31 00 42
// 00 00. An empty list gives the single byte 00, which is a present but empty block, unlike a
// default one whose `present` is not set here.
EnvironmentBlock EnvironmentBlock::from_entries(const std::vector<std::string>& entries) {
  std::vector<uint8_t> bytes;
  for (const std::string& entry : entries) {
    bytes.insert(bytes.end(), entry.begin(), entry.end());
    bytes.push_back(0);
  }
  bytes.push_back(0);
  return from_bytes(bytes);
}

EnvironmentBlock EnvironmentBlock::from_bytes(std::vector<uint8_t> bytes) {
  // The block is later copied to the start of one segment of the megabyte, so a longer one would
  // run on into whatever lies after it. Exactly SEGMENT_SIZE bytes still fit.
  if (bytes.size() > SEGMENT_SIZE) throw std::invalid_argument("an environment block holds at most 64 KiB");
  EnvironmentBlock block;
  block.present = true;
  block.bytes = std::move(bytes);
  return block;
}

std::vector<uint8_t> read_program(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

uint16_t entry_sp(const MachineSetup& setup) {
  // Segments count paragraphs of 16 bytes, hence the shift. A block of 0800h paragraphs is 8000h
  // bytes and gives SP = 7FFEh, its last word; one of 1000h paragraphs or more fills the segment
  // and gives FFFEh.
  const uint32_t block_bytes = uint32_t{static_cast<uint16_t>(setup.top_of_memory - PROGRAM_SEGMENT)} << 4;
  if (setup.entry_stack == EntryStack::segment_end || block_bytes >= SEGMENT_SIZE) return 0xFFFE;
  return static_cast<uint16_t>(block_bytes - 2);
}

namespace {

constexpr uint32_t FLAG_CARRY = 1u << 0;
constexpr uint32_t FLAG_PARITY = 1u << 2;
constexpr uint32_t FLAG_AUXILIARY = 1u << 4;
constexpr uint32_t FLAG_ZERO = 1u << 6;
constexpr uint32_t FLAG_SIGN = 1u << 7;
constexpr uint32_t FLAG_TRAP = 1u << 8;
constexpr uint32_t FLAG_INTERRUPT = 1u << 9;
constexpr uint32_t FLAG_DIRECTION = 1u << 10;
constexpr uint32_t FLAG_OVERFLOW = 1u << 11;
constexpr uint32_t FLAG_ALWAYS_ONE = 1u << 1;
constexpr uint32_t ARITHMETIC_FLAGS =
    FLAG_CARRY | FLAG_PARITY | FLAG_AUXILIARY | FLAG_ZERO | FLAG_SIGN | FLAG_OVERFLOW;

constexpr uint32_t VECTOR_TABLE_SIZE = 0x400;
constexpr uint64_t NEVER_REACHED = 0x10FFFF;  // past FFFF:FFFF, so no instruction starts there
constexpr size_t LONGEST_INSTRUCTION = 15;
// More output than any listing makes: a program writing in a loop fails
// the run before it fills the host's memory.
constexpr size_t LARGEST_OUTPUT = size_t{64} << 20;

// Junk for memory and registers: cheap, and the same for the same seed.
class Junk {
 public:
  // The state must not be 0, since xorshift would then yield 0 for ever; the caller sets the
  // lowest bit. One Junk serves the whole set-up, so changing the order of the fills changes what
  // every later one receives for the same seed.
  explicit Junk(uint64_t seed) : state_(seed) {}
  uint64_t next() {  // xorshift64*
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
  }
  void fill(uint8_t* bytes, size_t count) {
    // Whole 8-byte values are drawn, and the last is cut to fit: a count of 20 draws three values
    // and copies 8, 8 and 4 bytes.
    for (size_t i = 0; i < count; i += 8) {
      const uint64_t value = next();
      memcpy(bytes + i, &value, count - i < 8 ? count - i : 8);
    }
  }

 private:
  uint64_t state_;
};

std::string hex_bytes(const uint8_t* bytes, size_t count) {
  std::string out;
  char part[4];
  for (size_t i = 0; i < count; ++i) {
    snprintf(part, sizeof part, i ? " %02X" : "%02X", bytes[i]);
    out += part;
  }
  return out;
}

std::string where(uint16_t segment, uint16_t offset) {
  char out[16];
  snprintf(out, sizeof out, "%04X:%04X", segment, offset);
  return out;
}

bool is_segment_prefix(uint8_t byte) { return byte == 0x26 || byte == 0x2E || byte == 0x36 || byte == 0x3E; }
bool is_rep_prefix(uint8_t byte) { return byte == 0xF2 || byte == 0xF3; }
bool is_string_opcode(uint8_t op) { return (op >= 0xA4 && op <= 0xA7) || (op >= 0xAA && op <= 0xAF); }

// The opcodes that take a ModRM byte on an 8086.
bool has_modrm(uint8_t op) {
  // Below 40h the map is eight arithmetic operations in rows of eight: columns 0 to 3 take a ModRM
  // byte, 4 and 5 an immediate for the accumulator, 6 and 7 are segment pushes, pops, prefixes and
  // adjustments. So 03h has one and 05h has none.
  if (op < 0x40) return (op & 7) < 4;
  if (op >= 0x80 && op <= 0x8F) return true;
  if (op == 0xC4 || op == 0xC5 || op == 0xC6 || op == 0xC7) return true;
  if (op >= 0xD0 && op <= 0xD3) return true;
  if (op >= 0xD8 && op <= 0xDF) return true;
  return op == 0xF6 || op == 0xF7 || op == 0xFE || op == 0xFF;
}

// Why `op` (with `modrm` where it has one) is no instruction of the 8086's
// documented map, or nullptr when it is one.
const char* not_in_8086_map(uint8_t op, uint8_t modrm) {
  // ModRM is mod (2 bits), reg (3) and r/m (3). For FFh with D8h, binary 11 011 000, reg is 3 and
  // mod is 3, a far CALL through a register, which is refused. The caller passes 0 for opcodes
  // without the byte.
  const unsigned reg = (modrm >> 3) & 7u;
  const bool register_form = (modrm >> 6) == 3;
  if (op == 0x0F) return "0Fh opcode (POP CS on an 8086, an escape on later CPUs)";
  if (op >= 0x60 && op <= 0x6F) return "opcode 60h-6Fh (186/386 instruction or prefix)";
  if (op >= 0xD8 && op <= 0xDF) return "FPU escape";
  switch (op) {
    case 0x82: return "opcode 82h (undocumented alias of 80h)";
    case 0xC0: case 0xC1: case 0xC8: case 0xC9: return "186 opcode C0h/C1h/C8h/C9h";
    case 0xD6: return "undocumented SALC (D6h)";
    case 0xF1: return "undocumented opcode F1h";
    case 0x8C: return reg < 4 ? nullptr : "MOV from a segment register that does not exist";
    // Register 1 is CS. Later CPUs refuse to load it by MOV, so it is refused here along with the
    // numbers 4 to 7, while 8Ch may still read CS.
    case 0x8E: return reg < 4 && reg != 1 ? nullptr : "MOV to CS or to a segment register that does not exist";
    case 0x8D: case 0xC4: case 0xC5: return register_form ? "LEA/LES/LDS with a register operand" : nullptr;
    case 0x8F: case 0xC6: case 0xC7: return reg == 0 ? nullptr : "undefined member of group 8Fh/C6h/C7h";
    case 0xD0: case 0xD1: case 0xD2: case 0xD3: return reg != 6 ? nullptr : "undefined shift (/6)";
    case 0xF6: case 0xF7: return reg != 1 ? nullptr : "undefined member of group F6h/F7h (/1)";
    case 0xFE: return reg < 2 ? nullptr : "undefined member of group FEh";
    case 0xFF:
      if (reg == 7) return "undefined member of group FFh (/7)";
      // A far target is a segment and an offset, four bytes that have to come from memory; no
      // single register holds them.
      return (reg == 3 || reg == 5) && register_form ? "far CALL/JMP through a register" : nullptr;
    default: return nullptr;
  }
}

// Why an instruction that is in the map still has no place in a program
// that only reads memory, or nullptr.
const char* not_for_a_reader(uint8_t op) {
  if (op == 0xF4) return "HLT";
  if ((op >= 0xE4 && op <= 0xE7) || (op >= 0xEC && op <= 0xEF)) return "port I/O";
  // This catches the plain instruction. A POPF or IRET that clears the interrupt flag is noticed
  // by code(), which reads the flag before the next instruction.
  if (op == 0xFA) return "CLI: interrupts must stay enabled";
  return nullptr;
}

// Words the instruction pushes (> 0) or pops (< 0), from its opcode alone.
int stack_words(uint8_t op, uint8_t modrm) {
  // The count lets straddling_access() work out which words the instruction will touch before it
  // runs. Near calls and returns move IP alone (1), far ones CS as well (2), interrupts and IRET
  // the flags too (3).
  const unsigned reg = (modrm >> 3) & 7u;
  if (op == 0x06 || op == 0x0E || op == 0x16 || op == 0x1E || (op >= 0x50 && op <= 0x57) || op == 0x9C ||
      op == 0xE8) {
    return 1;
  }
  if (op == 0x07 || op == 0x17 || op == 0x1F || (op >= 0x58 && op <= 0x5F) || op == 0x9D || op == 0xC2 ||
      op == 0xC3) {
    return -1;
  }
  if (op == 0x8F) return -1;
  if (op == 0x9A) return 2;
  if (op == 0xCA || op == 0xCB) return -2;
  if (op == 0xCF) return -3;
  if (op == 0xCC || op == 0xCD || op == 0xCE) return 3;
  // The group's /2 is a near CALL and /6 a PUSH, one word each; /3 is a far CALL, two words. INC,
  // DEC and the jumps leave the stack alone.
  if (op == 0xFF) return reg == 2 || reg == 6 ? 1 : reg == 3 ? 2 : 0;
  return 0;
}

// One memory operand as capstone decoded it; its offset needs the registers.
struct MemoryOperand {
  // The invalid register stands for an absent part of the address, so a direct operand such as
  // [1234h] has neither base nor index and its offset is the displacement alone.
  int base = UC_X86_REG_INVALID;
  int index = UC_X86_REG_INVALID;
  int64_t displacement = 0;
  unsigned size = 1;
};

// What the checks need of one instruction, decoded once per machine.
struct Decoded {
  // decoded_at() compares these bytes with memory before it reuses an entry, so they must cover
  // the instruction from its first prefix on.
  std::vector<uint8_t> bytes;  // the instruction's own bytes
  std::string text;            // capstone's disassembly
  // Points at a string literal or is null, so copies of a Decoded may share it and nothing frees
  // it. When it is set, code() ends the run before the instruction executes.
  const char* refusal = nullptr;
  int stack = 0;
  std::vector<MemoryOperand> operands;
};

int unicorn_register(x86_reg reg) {
  switch (reg) {
    case X86_REG_BX: return UC_X86_REG_BX;
    case X86_REG_BP: return UC_X86_REG_BP;
    case X86_REG_SI: return UC_X86_REG_SI;
    case X86_REG_DI: return UC_X86_REG_DI;
    case X86_REG_INVALID: return UC_X86_REG_INVALID;
    // -1 marks a register that 16-bit addressing cannot use. It differs from the invalid register,
    // which means that no register is there, and decode() turns it into a refusal.
    default: return -1;
  }
}

class Decoder {
 public:
  Decoder() {
    if (cs_open(CS_ARCH_X86, CS_MODE_16, &handle_) != CS_ERR_OK) throw std::runtime_error("capstone: cs_open");
    // Without detail mode capstone gives text but no operand list, and decode() needs the operands
    // to find memory accesses.
    cs_option(handle_, CS_OPT_DETAIL, CS_OPT_ON);
  }
  ~Decoder() { cs_close(&handle_); }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // `window` holds LONGEST_INSTRUCTION bytes from the instruction's start.
  Decoded decode(const uint8_t* window, uint16_t ip) const {
    Decoded out;
    size_t at = 0;
    bool segment_override = false, rep = false, lock = false;
    while (at < LONGEST_INSTRUCTION - 1 &&
           (is_segment_prefix(window[at]) || is_rep_prefix(window[at]) || window[at] == 0xF0)) {
      // The flags gather over all prefixes, whatever their order: F3 26 A4 and 26 F3 A4 both end
      // with rep and segment_override set and A4h as the opcode.
      segment_override |= is_segment_prefix(window[at]);
      rep |= is_rep_prefix(window[at]);
      lock |= window[at] == 0xF0;
      ++at;
    }
    const uint8_t op = window[at];
    const uint8_t modrm = has_modrm(op) ? window[at + 1] : 0;
    // The first reason found is kept, since every later test runs only while there is none. The
    // opcode map comes first, so an instruction of a later CPU is reported as such even when it
    // also carries an unwelcome prefix.
    out.refusal = not_in_8086_map(op, modrm);
    if (!out.refusal && lock) out.refusal = "LOCK prefix (later CPUs fault on most instructions with it)";
    if (!out.refusal && rep && !is_string_opcode(op)) out.refusal = "REP prefix on an instruction that is no string instruction";
    if (!out.refusal && rep && segment_override) out.refusal = "REP together with a segment override (an 8086 drops the override when an interrupt arrives)";
    if (!out.refusal) out.refusal = not_for_a_reader(op);
    out.stack = stack_words(op, modrm);

    cs_insn* insn = nullptr;
    // capstone decodes for x86 in general, so its success says nothing about the 8086; the refusal
    // found above stands whatever it returns. `ip` makes relative jump targets in the text come
    // out as offsets in the segment.
    const size_t count = cs_disasm(handle_, window, LONGEST_INSTRUCTION, ip, 1, &insn);
    // With a count of 0 capstone hands over no instruction, so this path has nothing to pass to
    // cs_free.
    if (count == 0) {
      out.bytes.assign(window, window + at + (has_modrm(op) ? 2 : 1));
      out.text = "(capstone decodes no instruction)";
      if (!out.refusal) out.refusal = "undecodable instruction";
      return out;
    }
    out.bytes.assign(insn->bytes, insn->bytes + insn->size);
    out.text = std::string(insn->mnemonic) + (insn->op_str[0] ? " " : "") + insn->op_str;
    const cs_x86& x86 = insn->detail->x86;
    for (uint8_t i = 0; i < x86.op_count; ++i) {
      const cs_x86_op& operand = x86.operands[i];
      if (operand.type != X86_OP_MEM) continue;
      if (op == 0x8D) continue;  // LEA computes an address and reads nothing
      MemoryOperand memory;
      memory.base = unicorn_register(operand.mem.base);
      memory.index = unicorn_register(operand.mem.index);
      memory.displacement = operand.mem.disp;
      memory.size = operand.size;
      const unsigned reg = (modrm >> 3) & 7u;
      // LES, LDS and far CALL or JMP through memory read an offset word and then a segment word.
      // The size is set to 4 by hand so that the wrap check covers both: at offset FFFDh the
      // fourth byte would pass FFFFh.
      if (op == 0xC4 || op == 0xC5 || (op == 0xFF && (reg == 3 || reg == 5))) memory.size = 4;
      if (memory.base < 0 || memory.index < 0) {
        if (!out.refusal) out.refusal = "memory operand with a register no 8086 addresses through";
        continue;
      }
      out.operands.push_back(memory);
    }
    cs_free(insn, count);
    return out;
  }

 private:
  csh handle_ = 0;
};

// The run of one program on one fresh machine.
class Machine {
 public:
  Machine(const std::vector<uint8_t>& program, const MachineSetup& setup)
      : space_(MEGABYTE), limit_(setup.instruction_limit), setup_(setup) {
    if (program.size() > LARGEST_PROGRAM) throw std::invalid_argument("program too large for a .COM");
    if (setup.memory.size() != MEGABYTE) throw std::invalid_argument("the memory image must be 1 MiB");
    if (setup.command_tail.size() > LONGEST_COMMAND_TAIL) {
      throw std::invalid_argument("a command tail holds at most 126 characters");
    }
    // The caller's image goes in first and the set-up then overwrites parts of it. The
    // environment's segment and the program's segment are filled with junk, so whatever the image
    // held there is lost.
    std::copy(setup.memory.begin(), setup.memory.end(), space_.begin());
    Junk junk(setup.junk_seed | 1);  // xorshift needs a state that is not 0
    lay_out_environment(setup.environment, junk);
    if (setup.top_of_memory <= PROGRAM_SEGMENT || setup.top_of_memory > TOP_OF_MEMORY) {
      throw std::invalid_argument("the top of the program's block lies past its PSP and at most at TOP_OF_MEMORY");
    }
    lay_out_program(program, setup.environment.present, setup.command_tail, setup.top_of_memory, junk);
    lay_out_entry_stack(entry_sp(setup), junk);
    if (setup.disk) open_disk(*setup.disk);
    // From here on unicorn works directly on the buffer of space_, so the vector must not be
    // resized while the engine runs. The files are set up before it, but registers can be written
    // only once it is open.
    open_unicorn();
    set_registers(junk);
    // Taken after the layout, so that run() compares with the table the program really met.
    vector_table_.assign(space_.begin(), space_.begin() + VECTOR_TABLE_SIZE);
    // A clean run changes only the program's own segment (any other write
    // is a fault), so that segment alone is kept to give back the megabyte
    // as the program found it.
    program_segment_at_start_.assign(space_.begin() + PROGRAM_AREA, space_.begin() + PROGRAM_AREA + SEGMENT_SIZE);
  }

  ~Machine() {
    if (uc_) uc_close(uc_);
  }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  RunResult run() {
    // The two zeros mean neither a time limit nor an instruction count in unicorn; code() enforces
    // setup_.instruction_limit itself and can thus name the instruction where the limit was
    // passed.
    const uc_err err = uc_emu_start(uc_, PROGRAM_AREA + 0x100, NEVER_REACHED, 0, 0);
    // A hook's fault tells more than unicorn's error code, so that code is used only when no hook
    // has recorded one.
    if (err != UC_ERR_OK && result_.fault.empty()) {
      fail(std::string("unicorn stopped: ") + uc_strerror(err));
    }
    if (result_.fault.empty() && !result_.exited) fail("the run ended with no exit");
    // This second look at the table backs up the write hook, comparing contents at the end rather
    // than watching single stores.
    if (result_.fault.empty() && !std::equal(vector_table_.begin(), vector_table_.end(), space_.begin())) {
      fail("the interrupt vector table changed");
    }
    // The table check can find a fault after the program has exited, so `exited` is taken back: in
    // a returned result it implies an empty fault.
    if (!result_.fault.empty()) result_.exited = false;
    // The order matters: the segment as the program left it is copied out first, then the megabyte
    // is moved to the result and its program segment put back to the state before the first
    // instruction.
    result_.program_segment_at_exit.assign(space_.begin() + PROGRAM_AREA, space_.begin() + PROGRAM_AREA + SEGMENT_SIZE);
    result_.memory_at_start = std::move(space_);
    std::copy(program_segment_at_start_.begin(), program_segment_at_start_.end(),
              result_.memory_at_start.begin() + PROGRAM_AREA);
    return std::move(result_);
  }

 private:
  void lay_out_environment(const EnvironmentBlock& block, Junk& junk) {
    uint8_t* segment = &space_[HARNESS_AREA];
    // The junk covers the whole segment, block or no block. A program that reads past the end of
    // its environment finds varying bytes there rather than convenient zeros.
    junk.fill(segment, SEGMENT_SIZE);
    if (block.present) std::copy(block.bytes.begin(), block.bytes.end(), segment);
  }

  void lay_out_program(const std::vector<uint8_t>& program, bool environment_present, const std::string& tail,
                       uint16_t top, Junk& junk) {
    uint8_t* segment = &space_[PROGRAM_AREA];
    // Junk goes down first and the fields below are written over it, so PSP fields not set here,
    // and memory past the end of the program, hold no dependable values.
    junk.fill(segment, SEGMENT_SIZE);
    const uint16_t environment = environment_present ? ENVIRONMENT_SEGMENT : 0;
    segment[0x00] = 0xCD;  // INT 20h
    segment[0x01] = 0x20;
    // Words are stored low byte first, as the 8086 reads them: a top of 9000h is stored as 00 90.
    segment[0x02] = static_cast<uint8_t>(top);
    segment[0x03] = static_cast<uint8_t>(top >> 8);
    segment[0x2C] = static_cast<uint8_t>(environment);
    segment[0x2D] = static_cast<uint8_t>(environment >> 8);
    segment[0x80] = static_cast<uint8_t>(tail.size());  // the command tail's length
    std::copy(tail.begin(), tail.end(), segment + 0x81);
    // The length byte does not count the carriage return. The longest tail, 126 characters, puts
    // it at 81h + 7Eh = FFh, the PSP's last byte, just before the code at 100h.
    segment[0x81 + tail.size()] = 0x0D;  // then the carriage return
    std::copy(program.begin(), program.end(), segment + 0x100);
  }

  // The word DOS pushes, so that RET reaches INT 20h; below a stack at the
  // block's end the loader's frame (its registers, junk to the program).
  void lay_out_entry_stack(uint16_t sp, Junk& junk) {
    uint8_t* segment = &space_[PROGRAM_AREA];
    // RET pops this 0 into IP and reaches the INT 20h at offset 0. On this machine that ends in a
    // fault, because interrupt() accepts function 4Ch as the one way out.
    segment[sp] = 0;
    segment[static_cast<uint16_t>(sp + 1)] = 0;
    if (sp != 0xFFFE) junk.fill(segment + sp - LOADER_FRAME_BYTES, LOADER_FRAME_BYTES);
    entry_sp_ = sp;
  }

  void open_unicorn() {
    check(uc_open(UC_ARCH_X86, UC_MODE_16, &uc_), "uc_open");
    check(uc_mem_map_ptr(uc_, 0, MEGABYTE, UC_PROT_ALL, space_.data()), "uc_mem_map_ptr low");
    // An 8086 has 20 address lines, so FFFF:0010 is linear 100000h and means address 0. Mapping
    // the same buffer again above 1 MiB gives that wrap, and a store through either address is
    // seen through both.
    check(uc_mem_map_ptr(uc_, MEGABYTE, SEGMENT_SIZE, UC_PROT_ALL, space_.data()), "uc_mem_map_ptr wrap");
    uc_hook hook;
    // A range that begins at 1 and ends at 0 is unicorn's way to say every address. `this` comes
    // back as the hooks' last argument, which is how the static functions find the machine.
    check(uc_hook_add(uc_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&Machine::on_code), this, 1, 0),
          "code hook");
    check(uc_hook_add(uc_, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&Machine::on_interrupt), this, 1, 0),
          "interrupt hook");
    check(uc_hook_add(uc_, &hook, UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&Machine::on_write), this, 1, 0),
          "write hook");
    check(uc_hook_add(uc_, &hook, UC_HOOK_MEM_UNMAPPED, reinterpret_cast<void*>(&Machine::on_unmapped), this, 1,
                      0),
          "unmapped hook");
    check(uc_hook_add(uc_, &hook, UC_HOOK_INSN_INVALID, reinterpret_cast<void*>(&Machine::on_invalid), this, 1,
                      0),
          "invalid instruction hook");
  }

  void set_registers(Junk& junk) {
    const int segments[] = {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS};
    for (int reg : segments) write_register(reg, PROGRAM_SEGMENT);
    const int junk_registers[] = {UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX, UC_X86_REG_DX,
                                  UC_X86_REG_SI, UC_X86_REG_DI, UC_X86_REG_BP};
    // Nothing may be assumed of these registers at entry. A program that counts on, say, CX = 0 at
    // its start behaves differently from seed to seed.
    for (int reg : junk_registers) write_register(reg, static_cast<uint16_t>(junk.next()));
    write_register(UC_X86_REG_SP, entry_sp_);
    write_register(UC_X86_REG_IP, 0x100);
    // The arithmetic flags are junk, interrupts are on as code() demands, and the direction flag
    // starts set. String instructions therefore run downwards until the program executes CLD
    // itself.
    const uint32_t flags = (static_cast<uint32_t>(junk.next()) & ARITHMETIC_FLAGS) | FLAG_ALWAYS_ONE |
                           FLAG_INTERRUPT | FLAG_DIRECTION;
    check(uc_reg_write(uc_, UC_X86_REG_EFLAGS, &flags), "EFLAGS");
  }

  void check(uc_err err, const char* what) {
    if (err != UC_ERR_OK) throw std::runtime_error(std::string("unicorn: ") + what + ": " + uc_strerror(err));
  }

  uint16_t read_register(int reg) const {
    uint16_t value = 0;
    uc_reg_read(uc_, reg, &value);
    return value;
  }
  void write_register(int reg, uint16_t value) { check(uc_reg_write(uc_, reg, &value), "register"); }

  // The instruction at CS:IP, its bytes read through the segment's wrap.
  const Decoded& decoded_at(uint16_t cs, uint16_t ip) {
    uint8_t window[LONGEST_INSTRUCTION];
    for (uint16_t i = 0; i < LONGEST_INSTRUCTION; ++i) {
      // The offset wraps at 64 KiB within the segment before the segment is added, and the sum
      // wraps at 1 MiB. For an instruction at FFFFh the second byte is read from offset 0 of the
      // same segment.
      window[i] = space_[((uint32_t{cs} << 4) + static_cast<uint16_t>(ip + i)) % MEGABYTE];
    }
    const uint32_t key = uint32_t{cs} << 16 | ip;
    auto found = cache_.find(key);
    // The key alone is not enough, because a program may change its own code. Only the
    // instruction's own length is compared, so a change in the bytes after it does not force a new
    // decoding.
    if (found != cache_.end() && memcmp(found->second.bytes.data(), window, found->second.bytes.size()) == 0) {
      return found->second;
    }
    // The reference returned stays good while other entries are added, as unordered_map does not
    // move its elements, but its contents change if the same CS:IP is decoded anew.
    return cache_[key] = decoder_.decode(window, ip);
  }

  std::string describe(uint16_t cs, uint16_t ip, const Decoded& insn) const {
    return "at " + where(cs, ip) + " [" + hex_bytes(insn.bytes.data(), insn.bytes.size()) + "] " + insn.text;
  }

  void fail(const std::string& what) {
    // The first fault is kept, since later ones may be mere consequences of it. Stopping the
    // engine does not leave the calling hook, so callers return by themselves where the rest of
    // their work must not happen.
    if (result_.fault.empty()) result_.fault = what;
    uc_emu_stop(uc_);
  }

  // Bytes [offset, offset + size) would pass FFFFh of their segment.
  static bool straddles(uint32_t offset, unsigned size) { return offset + size - 1 > 0xFFFF; }

  const char* straddling_access(const Decoded& insn) const {
    for (const MemoryOperand& operand : insn.operands) {
      if (operand.size < 2) continue;
      // Negative displacements work through unsigned wrap and the mask below: BX = 0010h with a
      // displacement of -11h gives FFFFh. The segment plays no part, as the rule concerns offsets
      // alone.
      uint32_t offset = static_cast<uint32_t>(operand.displacement);
      if (operand.base != UC_X86_REG_INVALID) offset += read_register(operand.base);
      if (operand.index != UC_X86_REG_INVALID) offset += read_register(operand.index);
      if (straddles(offset & 0xFFFF, operand.size)) return "a word access whose bytes pass offset FFFFh";
    }
    if (insn.stack != 0) {
      const uint16_t sp = read_register(UC_X86_REG_SP);
      const int words = insn.stack > 0 ? insn.stack : -insn.stack;
      for (int i = 0; i < words; ++i) {
        // A push writes below SP, so its first word is at SP - 2; a pop reads at SP and upwards.
        // With SP = 0001h a push would land on FFFFh and straddle.
        const uint16_t at = insn.stack > 0 ? static_cast<uint16_t>(sp - 2 * (i + 1)) : static_cast<uint16_t>(sp + 2 * i);
        if (straddles(at, 2)) return "a stack word whose bytes pass offset FFFFh";
      }
    }
    return nullptr;
  }

  void code(uint16_t cs, uint16_t ip) {
    const Decoded& insn = decoded_at(cs, ip);
    // Counting comes before the other checks. With a limit of N the Nth instruction still runs,
    // and the hook for the next one ends the run.
    if (++result_.instructions > limit_) {
      fail("no exit within " + std::to_string(limit_) + " instructions; " + describe(cs, ip, insn));
      return;
    }
    // The value of CS is compared, not the linear address: a far jump to another segment value
    // that reaches the same bytes is refused as well.
    if (cs != PROGRAM_SEGMENT) {
      fail("code outside the program's segment " + describe(cs, ip, insn));
      return;
    }
    if (insn.refusal) {
      fail(std::string("not an 8086 instruction for this program: ") + insn.refusal + " " + describe(cs, ip, insn));
      return;
    }
    uint32_t flags = 0;
    uc_reg_read(uc_, UC_X86_REG_EFLAGS, &flags);
    // Flags are read before each instruction, so the message names the instruction after the one
    // that cleared the flag.
    if (!(flags & FLAG_INTERRUPT)) {
      fail("interrupts disabled " + describe(cs, ip, insn));
      return;
    }
    if (flags & FLAG_TRAP) {
      fail("trap flag set " + describe(cs, ip, insn));
      return;
    }
    if (const char* why = straddling_access(insn)) fail(std::string(why) + " " + describe(cs, ip, insn));
    // Noted after the checks and before the instruction executes, so the interrupt and write hooks
    // that fire during it can describe it. They use this note rather than the live IP.
    last_cs_ = cs;
    last_ip_ = ip;
  }

  void interrupt(uint32_t number) {
    const Decoded& insn = decoded_at(last_cs_, last_ip_);
    const uint16_t ax = read_register(UC_X86_REG_AX);
    // CPU exceptions such as a divide error reach this hook too, with their own numbers. Asking
    // for exactly two bytes starting with CDh makes sure that the program really executed a plain
    // INT 21h.
    const bool dos_call = number == 0x21 && insn.bytes.size() == 2 && insn.bytes[0] == 0xCD;
    if (dos_call && (ax >> 8) == 0x4C) {
      result_.exited = true;
      result_.status = static_cast<uint8_t>(ax);
      // The disk's contents enter the result at this point alone, so a run that ends in any other
      // way reports no files.
      result_.files = files_;
      uc_emu_stop(uc_);
      return;
    }
    // Tested before the console's write: when standard output is redirected to a file, handle 1 is
    // in the handle table and its bytes must go to the disk.
    if (dos_call && (ax >> 8) == 0x40 && setup_.disk && is_file_handle(read_register(UC_X86_REG_BX))) {
      return file_write(insn);
    }
    if (dos_call && (ax >> 8) == 0x40) return dos_write(insn);
    // disk_call() answers false for a function it does not know; control then goes on to the list
    // of lists and at last to the fault.
    if (dos_call && setup_.disk && disk_call(static_cast<uint8_t>(ax >> 8), insn)) return;
    if (dos_call && (ax >> 8) == 0x52 && setup_.list_of_lists) {
      write_register(UC_X86_REG_ES, setup_.list_of_lists->segment);
      write_register(UC_X86_REG_BX, setup_.list_of_lists->offset);
      return;
    }
    char what[160];
    snprintf(what, sizeof what, "interrupt %02Xh with AX=%04X (%s) ", number, ax,
             !dos_call ? "no interrupt of this machine"
             : (ax >> 8) == 0x52 ? "function 52h is offered only with a list of lists"
             : setup_.disk       ? "not a function of this machine's DOS"
                                 : "INT 21h offers functions 40h, 4Ch and 52h only");
    fail(what + describe(last_cs_, last_ip_, insn));
  }

  void set_carry(bool carry) {
    uint32_t flags = 0;
    uc_reg_read(uc_, UC_X86_REG_EFLAGS, &flags);
    // Carry is how DOS reports success or failure. The other flags are kept, since DF and IF in
    // particular must survive the call.
    flags = carry ? flags | FLAG_CARRY : flags & ~FLAG_CARRY;
    check(uc_reg_write(uc_, UC_X86_REG_EFLAGS, &flags), "EFLAGS");
  }

  // INT 21h function 40h: CX bytes from DS:DX to handle BX.
  void dos_write(const Decoded& insn) {
    DosWrite call;
    call.handle = read_register(UC_X86_REG_BX);
    call.asked = read_register(UC_X86_REG_CX);
    const uint16_t segment = read_register(UC_X86_REG_DS), offset = read_register(UC_X86_REG_DX);
    const uint32_t start = (uint32_t{segment} << 4) + offset;
    char what[160];
    if (call.handle != STANDARD_OUTPUT && call.handle != STANDARD_ERROR) {
      snprintf(what, sizeof what, "INT 21h function 40h on handle %u (only handles 1 and 2 are open) ", call.handle);
      return fail(what + describe(last_cs_, last_ip_, insn));
    }
    // The buffer may end exactly at the segment's end: FFF0h with 10h bytes makes 10000h and
    // passes, with 11h it is refused.
    if (uint32_t{offset} + call.asked > SEGMENT_SIZE) {
      snprintf(what, sizeof what, "INT 21h function 40h with a buffer of %u bytes at %s that passes offset FFFFh ",
               call.asked, where(segment, offset).c_str());
      return fail(what + describe(last_cs_, last_ip_, insn));
    }
    // Compared as linear addresses, so DS may be any segment as long as the bytes themselves lie
    // in the program's 64 KiB. A write of 0 bytes touches no memory and is exempt.
    if (call.asked > 0 && (start < PROGRAM_AREA || start + call.asked > PROGRAM_AREA + SEGMENT_SIZE)) {
      snprintf(what, sizeof what, "INT 21h function 40h with a buffer of %u bytes at %s, outside the program's segment ",
               call.asked, where(segment, offset).c_str());
      return fail(what + describe(last_cs_, last_ip_, insn));
    }
    if (result_.standard_output.size() + result_.standard_error.size() + call.asked > LARGEST_OUTPUT) {
      return fail("INT 21h function 40h past 64 MiB written in all " + describe(last_cs_, last_ip_, insn));
    }
    const char* bytes = call.asked > 0 ? reinterpret_cast<const char*>(space_.data()) + start : "";
    if (call.handle == STANDARD_ERROR) {
      result_.standard_error.append(bytes, call.asked);
      call.written = call.asked;
    } else if (setup_.output_error != 0) {
      // A set output_error makes each write to standard output fail with nothing stored, the error
      // code in AX and carry set. Standard error is not affected by it or by output_room.
      call.failed = true;
    } else {
      // Like a full disk under DOS, a short write reports fewer bytes with carry clear. With a
      // room of 100, 90 bytes already written and 20 asked, 10 are stored and AX is 10. The inner
      // min keeps the subtraction from going below 0.
      const size_t room = setup_.output_room - std::min(setup_.output_room, result_.standard_output.size());
      call.written = static_cast<uint16_t>(std::min<size_t>(call.asked, room));
      result_.standard_output.append(bytes, call.written);
    }
    write_register(UC_X86_REG_AX, call.failed ? setup_.output_error : call.written);
    set_carry(call.failed);
    // Calls that failed the run returned above, so the list holds calls that DOS would have
    // answered, refused ones with `failed` set included.
    result_.writes.push_back(call);
  }

  // --- The disk (MachineSetup::disk) ---

  struct OpenFile {
    std::string name;
    uint32_t position = 0;
    bool open = false;
  };
  static constexpr uint16_t FIRST_FILE_HANDLE = 5;
  static constexpr uint16_t DOS_FILE_NOT_FOUND = 2, DOS_ACCESS_DENIED = 5, DOS_INVALID_HANDLE = 6;
  static constexpr uint16_t FILE_INFORMATION = 0x0002;    // a file on drive C:
  static constexpr uint16_t DEVICE_INFORMATION = 0x80D3;  // the console

  void open_disk(const DiskSetup& disk) {
    files_ = disk.files;
    for (const auto& file : files_) stamps_[file.first] = next_stamp_++;
    // Handles 0 to 4 start as closed entries, which makes 5 the first number that new_handle()
    // gives out.
    handles_.resize(FIRST_FILE_HANDLE);
    if (disk.standard_output_file) {
      const std::string& name = *disk.standard_output_file;
      if (!files_.count(name)) files_[name], stamps_[name] = next_stamp_++;
      // The position starts at the file's present end, as with >> at the prompt: output is added
      // to an existing file and an absent one is created empty.
      handles_[STANDARD_OUTPUT] = OpenFile{name, static_cast<uint32_t>(files_[name].size()), true};
    }
  }

  bool is_file_handle(uint16_t handle) const {
    return handle < handles_.size() && handles_[handle].open;
  }

  void dos_error(uint16_t error) {
    write_register(UC_X86_REG_AX, error);
    set_carry(true);
  }

  // A NUL-terminated name at segment:offset, in upper case; empty (and the
  // run failed) when no NUL ends it within 128 bytes.
  std::string name_at(uint16_t segment, uint16_t offset, const Decoded& insn) {
    std::string name;
    for (uint16_t i = 0; i < 128; ++i) {
      // The offset wraps within its segment, so a name that starts near FFFFh goes on at offset 0.
      const uint8_t byte = space_[((uint32_t{segment} << 4) + static_cast<uint16_t>(offset + i)) % MEGABYTE];
      if (byte == 0) return name;
      name += static_cast<char>(byte >= 'a' && byte <= 'z' ? byte - 32 : byte);
    }
    fail("a file name that no NUL ends within 128 bytes " + describe(last_cs_, last_ip_, insn));
    return "";
  }

  bool is_open(const std::string& name) const {
    for (const OpenFile& file : handles_) {
      if (file.open && file.name == name) return true;
    }
    return false;
  }

  size_t disk_bytes() const {
    size_t bytes = 0;
    for (const auto& file : files_) bytes += file.second.size();
    return bytes;
  }

  uint16_t new_handle(const std::string& name) {
    // The lowest closed handle is used again, as DOS does: with 5 closed and 6 open the next file
    // gets 5. Entries below FIRST_FILE_HANDLE are passed over even though they are closed.
    for (uint16_t handle = FIRST_FILE_HANDLE; handle < handles_.size(); ++handle) {
      if (!handles_[handle].open) {
        handles_[handle] = OpenFile{name, 0, true};
        return handle;
      }
    }
    handles_.push_back(OpenFile{name, 0, true});
    return static_cast<uint16_t>(handles_.size() - 1);
  }

  // Bytes the program hands DOS to store, from DS:DX up to 64 KiB on, read
  // as an 8086 reads them (past FFFFFh the first 64 KiB again).
  uint8_t byte_at_linear(uint32_t linear) const { return space_[linear % MEGABYTE]; }

  // Ctrl-C, as DOS raises it from within a call: INT 23h on the program's
  // stack, whose IRET runs the call again.
  void raise_break(const Decoded& insn) {
    auto handler = dos_vectors_.find(0x23);
    if (handler == dos_vectors_.end()) {
      return fail("Ctrl-C with no INT 23h handler set: DOS would end the program with status 0 " +
                  describe(last_cs_, last_ip_, insn));
    }
    const uint16_t sp = read_register(UC_X86_REG_SP), ss = read_register(UC_X86_REG_SS);
    const uint32_t frame = (uint32_t{ss} << 4) + static_cast<uint16_t>(sp - 6);
    // The frame is stored straight into space_, which the write hook does not see, so the bounds
    // that hook would enforce are checked here.
    if (ss != PROGRAM_SEGMENT || sp < 6 || frame + 6 > (uint32_t{setup_.top_of_memory} << 4)) {
      return fail("Ctrl-C with the stack outside the program's block " + describe(last_cs_, last_ip_, insn));
    }
    uint32_t flags = 0;
    uc_reg_read(uc_, UC_X86_REG_EFLAGS, &flags);
    // The saved IP is that of the INT 21h itself, not of the instruction after it; this is what
    // makes IRET repeat the call. With SP = FFFEh the words land at FFF8h (IP), FFFAh (CS) and
    // FFFCh (flags), the order IRET pops them in.
    const uint16_t words[3] = {last_ip_, last_cs_, static_cast<uint16_t>(flags)};
    for (int i = 0; i < 3; ++i) {
      space_[frame + 2 * i] = static_cast<uint8_t>(words[i]);
      space_[frame + 2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    }
    write_register(UC_X86_REG_SP, static_cast<uint16_t>(sp - 6));
    write_register(UC_X86_REG_CS, handler->second.segment);
    write_register(UC_X86_REG_IP, handler->second.offset);
  }

  // INT 21h function 40h on a file's handle: CX bytes from DS:DX.
  void file_write(const Decoded& insn) {
    const uint16_t handle = read_register(UC_X86_REG_BX), count = read_register(UC_X86_REG_CX);
    const uint16_t segment = read_register(UC_X86_REG_DS), offset = read_register(UC_X86_REG_DX);
    if (uint32_t{offset} + count > SEGMENT_SIZE) {
      return fail("INT 21h function 40h with a buffer that passes offset FFFFh " + describe(last_cs_, last_ip_, insn));
    }
    // The count starts at 0, so a value of 2 breaks into the third write, and writes to redirected
    // standard output are left out of it. It has already moved on when the handler's IRET repeats
    // the call, so the repeated write goes through.
    if (handle >= FIRST_FILE_HANDLE && setup_.disk->break_at_write && *setup_.disk->break_at_write == file_writes_++) {
      return raise_break(insn);
    }
    OpenFile& open = handles_[handle];
    std::vector<uint8_t>& bytes = files_[open.name];
    const size_t used = disk_bytes();
    // Only bytes past the file's end use up room; overwriting is free. For a file of 100 bytes
    // with position 90, count 30 and room 5, the file would grow by 20, so 30 - (20 - 5) = 15
    // bytes are written and it ends at 105.
    const size_t grows = open.position + count > bytes.size() ? open.position + count - bytes.size() : 0;
    const size_t room = setup_.disk->room > used ? setup_.disk->room - used : 0;
    const uint16_t written = static_cast<uint16_t>(grows > room ? count - (grows - room) : count);
    if (bytes.size() < open.position + written) bytes.resize(open.position + written);
    const uint32_t start = (uint32_t{segment} << 4) + offset;
    for (uint16_t i = 0; i < written; ++i) bytes[open.position + i] = byte_at_linear(start + i);
    open.position += written;
    if (handle == STANDARD_OUTPUT) {
      // Redirected output is also gathered as standard output, so a caller can read the listing in
      // the same place whether or not it went to a file. output_error and output_room do not apply
      // on this path.
      result_.standard_output.append(bytes.end() - written, bytes.end());
    }
    DosWrite call;
    call.handle = handle;
    call.asked = count;
    call.written = written;
    result_.writes.push_back(call);
    write_register(UC_X86_REG_AX, written);
    set_carry(false);
  }

  // The disk's other functions; false for one it does not offer.
  bool disk_call(uint8_t function, const Decoded& insn) {
    const uint16_t ax = read_register(UC_X86_REG_AX), bx = read_register(UC_X86_REG_BX);
    const uint16_t ds = read_register(UC_X86_REG_DS), dx = read_register(UC_X86_REG_DX);
    switch (function) {
      case 0x25: {
        const uint8_t vector = static_cast<uint8_t>(ax);
        if (vector != 0x23 && vector != 0x24) return false;
        // The handler is kept in a map on the host and not in the emulated vector table, which has
        // to stay unchanged to the end of the run. raise_break() looks up 23h here.
        dos_vectors_[vector] = census::make_far_ptr(ds, dx);
        return true;
      }
      case 0x30:
        // The major version goes in AL and the minor in AH, so the program sees DOS 5.0.
        write_register(UC_X86_REG_AX, 0x0005);
        write_register(UC_X86_REG_BX, 0);
        write_register(UC_X86_REG_CX, 0);
        return true;
      case 0x3C: {
        const std::string name = name_at(ds, dx, insn);
        if (name.empty()) return true;
        // Creating empties an existing file, which would pull the contents from under another
        // handle; the run is failed instead so that the mistake shows.
        if (is_open(name)) {
          fail("INT 21h function 3Ch on " + name + ", which a handle has open " + describe(last_cs_, last_ip_, insn));
          return true;
        }
        files_[name].clear();
        // Creating gives a new stamp even to a name that existed, so function 57h can tell a
        // rewritten file from the earlier one.
        stamps_[name] = next_stamp_++;
        write_register(UC_X86_REG_AX, new_handle(name));
        set_carry(false);
        return true;
      }
      case 0x3D: {
        const std::string name = name_at(ds, dx, insn);
        if (name.empty()) return true;
        if (!files_.count(name)) return dos_error(DOS_FILE_NOT_FOUND), true;
        // An open file may be opened again, also the one that standard output goes to. The new
        // handle starts at position 0.
        write_register(UC_X86_REG_AX, new_handle(name));
        set_carry(false);
        return true;
      }
      case 0x3E:
        if (!is_file_handle(bx)) return dos_error(DOS_INVALID_HANDLE), true;
        handles_[bx].open = false;
        set_carry(false);
        return true;
      case 0x41: {
        const std::string name = name_at(ds, dx, insn);
        if (name.empty()) return true;
        if (!files_.count(name)) return dos_error(DOS_FILE_NOT_FOUND), true;
        // Absence is tested first and is an ordinary DOS error the program can handle; deleting a
        // file that is still open ends the run.
        if (is_open(name)) {
          fail("INT 21h function 41h on " + name + ", which a handle has open (standard output's file?) " +
               describe(last_cs_, last_ip_, insn));
          return true;
        }
        files_.erase(name);
        stamps_.erase(name);
        set_carry(false);
        return true;
      }
      case 0x42: {
        if (!is_file_handle(bx) || static_cast<uint8_t>(ax) > 2) return dos_error(DOS_INVALID_HANDLE), true;
        OpenFile& open = handles_[bx];
        const uint32_t distance = uint32_t{read_register(UC_X86_REG_CX)} << 16 | dx;
        const uint32_t from = static_cast<uint8_t>(ax) == 0 ? 0
                              : static_cast<uint8_t>(ax) == 1 ? open.position
                                                              : static_cast<uint32_t>(files_[open.name].size());
        // The distance is signed in DOS, and 32-bit wrap gives the same result: CX:DX = FFFFFFFFh
        // from the end of a 100-byte file yields 99.
        open.position = from + distance;
        write_register(UC_X86_REG_AX, static_cast<uint16_t>(open.position));
        write_register(UC_X86_REG_DX, static_cast<uint16_t>(open.position >> 16));
        set_carry(false);
        return true;
      }
      case 0x44:
        if (static_cast<uint8_t>(ax) != 0) return false;
        // The handle table is asked first, so a redirected handle 1 answers as a file and an
        // unredirected one as the console. Programs tell the two apart by bit 7 of DX, set for a
        // device.
        if (is_file_handle(bx)) {
          write_register(UC_X86_REG_DX, FILE_INFORMATION);
        } else if (bx <= STANDARD_ERROR) {
          write_register(UC_X86_REG_DX, DEVICE_INFORMATION);
        } else {
          return dos_error(DOS_INVALID_HANDLE), true;
        }
        set_carry(false);
        return true;
      case 0x56: {
        const std::string from = name_at(ds, dx, insn);
        const std::string to = name_at(read_register(UC_X86_REG_ES), read_register(UC_X86_REG_DI), insn);
        if (from.empty() || to.empty()) return true;
        if (is_open(from) || is_open(to)) {
          fail("INT 21h function 56h from " + from + " to " + to + ", one of which a handle has open " +
               describe(last_cs_, last_ip_, insn));
          return true;
        }
        // A missing source is reported before an existing target. Renaming never replaces a file,
        // so renaming one to its own name gives access denied too.
        if (!files_.count(from)) return dos_error(DOS_FILE_NOT_FOUND), true;
        if (files_.count(to)) return dos_error(DOS_ACCESS_DENIED), true;
        files_[to] = std::move(files_[from]);
        // The stamp moves with the contents, so a renamed file keeps its time and date.
        stamps_[to] = stamps_[from];
        files_.erase(from);
        stamps_.erase(from);
        set_carry(false);
        return true;
      }
      case 0x57: {
        if (static_cast<uint8_t>(ax) != 0) return false;
        if (!is_file_handle(bx)) return dos_error(DOS_INVALID_HANDLE), true;
        // Time goes to CX and date to DX. Stamps change on creation, not on writing, so a file
        // written over in place keeps its old one.
        const uint32_t stamp = stamps_[handles_[bx].name];
        write_register(UC_X86_REG_CX, static_cast<uint16_t>(stamp));
        write_register(UC_X86_REG_DX, static_cast<uint16_t>(stamp >> 16));
        set_carry(false);
        return true;
      }
      case 0x60: {
        const std::string name = name_at(ds, read_register(UC_X86_REG_SI), insn);
        if (name.empty()) return true;
        // A name without a drive gets the root of C: before it: OUT.TXT becomes C:\OUT.TXT. One
        // that has a colon is returned as given, in the upper case that name_at() made.
        const std::string truename = (name.find(':') == std::string::npos ? "C:\\" : "") + name;
        const uint16_t es = read_register(UC_X86_REG_ES), di = read_register(UC_X86_REG_DI);
        const uint32_t at = (uint32_t{es} << 4) + di;
        // As in raise_break(), the answer is stored directly into memory past the write hook, so
        // the buffer is checked against the program's block first.
        if (es != PROGRAM_SEGMENT || uint32_t{di} + 128 > SEGMENT_SIZE ||
            at + 128 > (uint32_t{setup_.top_of_memory} << 4)) {
          fail("INT 21h function 60h with a buffer of 128 bytes outside the program's block " +
               describe(last_cs_, last_ip_, insn));
          return true;
        }
        std::copy(truename.begin(), truename.end(), space_.begin() + at);
        space_[at + truename.size()] = 0;
        set_carry(false);
        return true;
      }
      default:
        return false;
    }
  }

  void write(uint64_t address, int size) {
    for (int i = 0; i < size; ++i) {
      // Each byte is checked, as a word may begin inside the block and end outside it. The modulo
      // brings addresses in the second mapping back to the bytes they really change.
      const uint32_t linear = static_cast<uint32_t>(address + static_cast<uint64_t>(i)) % MEGABYTE;
      const uint32_t top = uint32_t{setup_.top_of_memory} << 4;
      if (linear >= PROGRAM_AREA && linear < top) continue;
      const Decoded& insn = decoded_at(last_cs_, last_ip_);
      char what[128];
      // A block smaller than 64 KiB leaves part of the program's own segment beyond its top. Such
      // writes get their own message, because the offset looks ordinary and PSP:0002 is what
      // forbids it.
      if (linear >= top && linear < PROGRAM_AREA + SEGMENT_SIZE) {
        snprintf(what, sizeof what, "a write to linear %05Xh, at or past the top of the program's block (PSP:0002 = %04Xh) ",
                 linear, setup_.top_of_memory);
      } else {
        snprintf(what, sizeof what, "a write to linear %05Xh%s, outside the program's segment ", linear,
                 linear < VECTOR_TABLE_SIZE ? " (the vector table)" : "");
      }
      fail(what + describe(last_cs_, last_ip_, insn));
      return;
    }
  }

  // In the code hook unicorn's IP holds the linear address (it equals the
  // offset only in a segment that starts on 64 KiB), so the offset is taken
  // from the address the hook is given; the other hooks see the true IP.
  static void on_code(uc_engine*, uint64_t address, uint32_t, void* self) {
    Machine& machine = *static_cast<Machine*>(self);
    const uint16_t cs = machine.read_register(UC_X86_REG_CS);
    // With CS = 1000h the linear address 10100h gives offset 0100h.
    machine.code(cs, static_cast<uint16_t>(address - (uint64_t{cs} << 4)));
  }
  static void on_interrupt(uc_engine*, uint32_t number, void* self) { static_cast<Machine*>(self)->interrupt(number); }
  static void on_write(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t, void* self) {
    static_cast<Machine*>(self)->write(address, size);
  }
  static bool on_unmapped(uc_engine*, uc_mem_type, uint64_t address, int, int64_t, void* self) {
    Machine& machine = *static_cast<Machine*>(self);
    char what[64];
    snprintf(what, sizeof what, "an access to unmapped linear %llXh ", static_cast<unsigned long long>(address));
    machine.fail(what + machine.describe(machine.last_cs_, machine.last_ip_,
                                         machine.decoded_at(machine.last_cs_, machine.last_ip_)));
    // False tells unicorn that the address was not mapped after all, so the access is not tried
    // again.
    return false;
  }
  static bool on_invalid(uc_engine*, void* self) {
    Machine& machine = *static_cast<Machine*>(self);
    const uint16_t cs = machine.read_register(UC_X86_REG_CS), ip = machine.read_register(UC_X86_REG_IP);
    machine.fail("invalid instruction " + machine.describe(cs, ip, machine.decoded_at(cs, ip)));
    return false;
  }

  std::vector<uint8_t> space_;
  uint64_t limit_;
  // A reference, not a copy: the caller's setup must outlive the machine, since limits, room and
  // error settings are read during the run.
  const MachineSetup& setup_;
  uc_engine* uc_ = nullptr;
  Decoder decoder_;
  std::unordered_map<uint32_t, Decoded> cache_;
  std::vector<uint8_t> vector_table_;
  std::vector<uint8_t> program_segment_at_start_;
  uint16_t entry_sp_ = 0xFFFE;
  std::map<std::string, std::vector<uint8_t>> files_;
  std::map<std::string, uint32_t> stamps_;  // each file's time (low word) and date
  // Goes up by one for each file listed or created, so a later file has a higher stamp; the first
  // ones share a date and differ in time.
  uint32_t next_stamp_ = 0x5A210000;
  std::vector<OpenFile> handles_;
  unsigned file_writes_ = 0;
  std::map<uint8_t, census::FarPtr> dos_vectors_;  // INT 23h and 24h as the program set them
  // Starts at the entry point, so a fault raised before the first code hook still has an
  // instruction to describe.
  uint16_t last_cs_ = PROGRAM_SEGMENT;
  uint16_t last_ip_ = 0x100;
  RunResult result_;
};

}  // namespace

// A bad setup or a library failure while the machine is built is thrown as an exception, while
// misbehaviour of the program comes back in the result's `fault`. Callers have to look at that
// field even when nothing was thrown.
RunResult run_program(const std::vector<uint8_t>& program, const MachineSetup& setup) {
  Machine machine(program, setup);
  return machine.run();
}

}  // namespace emu8086
