/*
 * Parses a command's arguments against its CommandEntry, and writes the usage, synopsis and help
 * from that same entry. readArguments checks for help first. It then hands each argument to
 * readOne, which fills a CommandArguments and stops at the first refusal, and missing then checks
 * for an operand or required options that never came. The refusal strings are built from the
 * entry's own names and words, so a change to the table changes what users read. The help lines up
 * every option's description in one column set by the widest option.
 */
#include "sim/command_line/command_arguments.h"

#include <algorithm>

namespace pushwren::sim {
namespace {

constexpr std::string_view kProgram = "pushwren-sim";

bool asksForHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// An option as the usage writes it: "--port N" for one that takes a value, "--await-relaunch" for
// a flag.
std::string written(const CommandOption& option) {
  return option.value.empty() ? std::string(option.name) : std::string(option.name) + " " + std::string(option.value);
}

// "A, B and C" of the options `which` picks.
template <class Pick>
std::string listed(std::span<const CommandOption> options, Pick which, std::string_view lastJoin) {
  std::vector<std::string> names;
  for (const auto& option : options) {
    if (which(option)) names.push_back(written(option));
  }
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Joins with commas, and with lastJoin before the last: names a, b, c with " or " give "a, b
    // or c", two give "a or b", and one gives just itself.
    if (i > 0) list += i + 1 == names.size() ? lastJoin : ", ";
    list += names[i];
  }
  return list;
}

const CommandOption* optionNamed(const CommandEntry& command, std::string_view name) {
  const auto found = std::ranges::find(command.options, name, &CommandOption::name);
  return found == command.options.end() ? nullptr : &*found;
}

std::string unknownOption(const CommandEntry& command, const std::string& arg) {
  if (command.operand.empty()) return "unknown option " + arg;
  return "unknown option " + arg + "; only " +
         listed(
             command.options, [](const auto&) { return true; }, " or ") +
         " may follow " + std::string(command.operand);
}

// Reads args[at], and its value when it is an option that takes one; says what is wrong instead
// when it is.
std::optional<std::string> readOne(const CommandEntry& command, const std::vector<std::string>& args, std::size_t& at,
                                   CommandArguments& read) {
  const auto& arg = args[at];
  // A command with neither operand nor options refuses its first argument, whatever it is.
  if (command.options.empty() && command.operand.empty()) return "takes no arguments, not " + arg;
  // The operand stays due until one is read, so it must come before any option.
  const bool operandDue = !command.operand.empty() && !read.operand;
  if (!arg.starts_with("-")) {
    if (operandDue) {
      read.operand = arg;
      return std::nullopt;
    }
    if (command.operand.empty()) return unknownOption(command, arg);
    return arg + " is one argument too many; " + std::string(command.name) + " takes one " +
           std::string(command.operand);
  }
  if (operandDue) return "unknown option " + arg + "; " + std::string(command.operandIs) + " comes first";
  const auto* option = optionNamed(command, arg);
  if (!option) return unknownOption(command, arg);
  // Each option may come at most once: a second --port is refused rather than replacing the first.
  if (read.has(arg)) return arg + " is given twice; give it once";
  if (option->value.empty()) {
    read.values[arg] = "";
    return std::nullopt;
  }
  // An option that takes a value but ends the list is refused: a bare "--expect" gives "--expect
  // needs the file of the expected trace: --expect TRACE".
  if (at + 1 == args.size()) {
    return arg + " needs " + std::string(option->needs.empty() ? "a value" : option->needs) + ": " + written(*option);
  }
  // Consumes the value too by advancing `at`, and the caller's ++at then moves past it, so a value
  // starting with a dash is still taken as the value.
  read.values[arg] = args[++at];
  return std::nullopt;
}

std::optional<std::string> missing(const CommandEntry& command, const CommandArguments& read) {
  if (!command.operand.empty() && !read.operand) {
    return "name " + std::string(command.operandIs) + " to " + std::string(command.name) + ": " +
           std::string(kProgram) + " " + std::string(command.name) + " " + std::string(command.operand);
  }
  const auto absent = [&](const CommandOption& option) { return option.required && !read.has(option.name); };
  if (std::ranges::none_of(command.options, absent)) return std::nullopt;
  // With nothing given, the device command reads "needs --playground PORT, --id ID and --web DIR".
  return "needs " + listed(command.options, absent, " and ");
}

// The help's lines of an option: its name and value, then what it does from `column` on.
std::string optionLines(const CommandOption& option, std::size_t column) {
  auto lines = "  " + written(option);
  // Pads the name out to `column`; commandHelp makes the column wider than every option's written
  // form, so nothing is cut off.
  lines.resize(column, ' ');
  std::string_view help = option.help;
  // Each newline in the help starts a new line indented to `column`, so continuation lines sit
  // under the first line.
  for (auto end = help.find('\n'); end != std::string_view::npos; end = help.find('\n')) {
    lines += std::string(help.substr(0, end)) + '\n' + std::string(column, ' ');
    help.remove_prefix(end + 1);
  }
  return lines + std::string(help) + '\n';
}

}  // namespace

std::optional<std::string> CommandArguments::value(std::string_view option) const {
  const auto found = values.find(option);
  if (found == values.end()) return std::nullopt;
  return found->second;
}

CommandArguments readArguments(const CommandEntry& command, const std::vector<std::string>& args) {
  CommandArguments read;
  // Help wins anywhere in the list, even after an unknown option, and nothing else is read.
  if (std::ranges::any_of(args, asksForHelp)) {
    read.askedForHelp = true;
    return read;
  }
  // Stops at the first refusal, so one problem is reported at a time.
  for (std::size_t at = 0; at < args.size() && !read.refusal; ++at) read.refusal = readOne(command, args, at, read);
  if (!read.refusal) read.refusal = missing(command, read);
  return read;
}

std::string commandSynopsis(const CommandEntry& command) {
  auto synopsis = std::string(kProgram) + " " + std::string(command.name);
  if (!command.operand.empty()) synopsis += " " + std::string(command.operand);
  for (const auto& option : command.options) {
    // Required options stand bare and the others go in brackets, as in "pushwren-sim run FILE
    // [--expect TRACE]".
    synopsis += option.required ? " " + written(option) : " [" + written(option) + "]";
  }
  return synopsis;
}

std::string commandUsage(const CommandEntry& command) { return "usage: " + commandSynopsis(command) + '\n'; }

std::string commandHelp(const CommandEntry& command) {
  auto help = commandUsage(command) + '\n' + std::string(command.about);
  std::size_t widest = 0;
  for (const auto& option : command.options) widest = std::max(widest, written(option).size());
  if (!command.options.empty()) help += '\n';
  // The column is two spaces of indent, then the widest written option, then two spaces of gap:
  // with "--site URL|FOLDER" (17 characters) as the widest, the descriptions start at column 21.
  for (const auto& option : command.options) help += optionLines(option, 2 + widest + 2);
  if (!command.afterword.empty()) help += '\n' + std::string(command.afterword);
  return help;
}

}  // namespace pushwren::sim
