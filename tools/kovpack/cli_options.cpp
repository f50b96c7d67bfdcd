// cli_options.cpp -- options read against their table.
#include "cli_options.h"

#include <cstdint>
#include <cstring>

namespace kov {

namespace {

const OptionSpec help_option{0, "help", nullptr, "show this help and exit"};

const OptionSpec *find_long(const CommandSpec &spec, const std::string &name)
{
    if (name == help_option.long_name)
        return &help_option;
    for (const OptionSpec &option : spec.options)
        if (name == option.long_name)
            return &option;
    return nullptr;
}

const OptionSpec *find_short(const CommandSpec &spec, char name)
{
    for (const OptionSpec &option : spec.options)
        if (option.short_name == name)
            return &option;
    return nullptr;
}

std::string option_label(const OptionSpec &option)
{
    std::string label = option.short_name ? std::string("-") + option.short_name + ", " : std::string("    ");
    label += std::string("--") + option.long_name;
    if (option.value_name)
        label += std::string(" ") + option.value_name;
    return label;
}

}  // namespace

std::string ParsedCommand::value(const std::string &name, const std::string &fallback) const
{
    auto found = values.find(name);
    // The parser creates an entry only by pushing a value, so back() has something to return; a
    // repeated option yields its last value.
    return found == values.end() ? fallback : found->second.back();
}

const std::vector<std::string> &ParsedCommand::all(const std::string &name) const
{
    // Static because a reference to it is returned and must outlive the call.
    static const std::vector<std::string> none;
    auto found = values.find(name);
    return found == values.end() ? none : found->second;
}

bool parse_command(const CommandSpec &spec, int argc, char **argv, ParsedCommand &parsed, std::string &error,
                   bool &help_asked)
{
    help_asked = false;
    bool options_ended = false;
    for (int i = 0; i < argc; ++i) {
        std::string argument = argv[i];
        if (options_ended || argument.size() < 2 || argument[0] != '-') {
            parsed.operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            options_ended = true;
            continue;
        }
        const OptionSpec *option = nullptr;
        std::string value;
        bool value_attached = false;
        if (argument[1] == '-') {
            std::string name = argument.substr(2);
            size_t equals = name.find('=');
            if (equals != std::string::npos) {
                value = name.substr(equals + 1);
                name.resize(equals);
                value_attached = true;
            }
            option = find_long(spec, name);
        } else {
            option = find_short(spec, argument[1]);
            if (argument.size() > 2) {
                value = argument.substr(2);
                value_attached = true;
            }
        }
        if (option == nullptr || (value_attached && option->value_name == nullptr)) {
            error = "unknown option " + argument + " for kovpack " + spec.name;
            return false;
        }
        if (option->value_name != nullptr && !value_attached) {
            if (i + 1 >= argc) {
                error = "option " + argument + " needs a value (" + option->value_name + ")";
                return false;
            }
            value = argv[++i];
        }
        if (option == &help_option) {
            help_asked = true;
            return true;
        }
        parsed.values[option->long_name].push_back(value);
    }
    size_t count = parsed.operands.size();
    if (count < spec.min_operands || count > spec.max_operands) {
        error = std::string("kovpack ") + spec.name + " takes " + spec.operands + " (see kovpack " + spec.name +
                " --help)";
        return false;
    }
    return true;
}

std::string command_help(const CommandSpec &spec)
{
    std::string text = std::string("usage: kovpack ") + spec.name + " [options] " + spec.operands + "\n" +
                       spec.summary + "\n\noptions:\n";
    std::vector<const OptionSpec *> all;
    for (const OptionSpec &option : spec.options)
        all.push_back(&option);
    all.push_back(&help_option);
    for (const OptionSpec *option : all) {
        std::string label = "  " + option_label(*option);
        if (label.size() < 28)
            label.resize(28, ' ');
        else
            label += "\n" + std::string(28, ' ');
        // Continuation lines of the help start under its first one.
        std::string help = option->help;
        for (size_t at = 0; (at = help.find('\n', at)) != std::string::npos; at += 29)
            help.insert(at + 1, std::string(28, ' '));
        text += label + help + "\n";
    }
    text += "\nexit codes: 0 done, 1 done with warnings, 2 error (nothing half-written is left)\n";
    return text;
}

}  // namespace kov
