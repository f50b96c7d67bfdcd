// cli_options.cpp -- options read against their table.
#include "cli_options.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace kov {

namespace {

const OptionInfo help_option{0, "help", nullptr, "show this help and exit"};

const OptionInfo *find_long(const CommandInfo &info, const std::string &name)
{
    if (name == help_option.long_name)
        return &help_option;
    for (const OptionInfo &option : info.options)
        if (name == option.long_name)
            return &option;
    return nullptr;
}

const OptionInfo *find_short(const CommandInfo &info, char name)
{
    for (const OptionInfo &option : info.options)
        if (option.short_name == name)
            return &option;
    return nullptr;
}

std::string option_label(const OptionInfo &option)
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
    return found == values.end() ? fallback : found->second.back();
}

const std::vector<std::string> &ParsedCommand::all(const std::string &name) const
{
    static const std::vector<std::string> none;
    auto found = values.find(name);
    return found == values.end() ? none : found->second;
}

ParsedCommand parse_command(const CommandInfo &info, int argc, char **argv)
{
    ParsedCommand parsed;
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
        const OptionInfo *option = nullptr;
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
            option = find_long(info, name);
        } else {
            option = find_short(info, argument[1]);
            if (argument.size() > 2) {
                value = argument.substr(2);
                value_attached = true;
            }
        }
        if (option == nullptr || (value_attached && option->value_name == nullptr))
            throw std::runtime_error("unknown option " + argument + " for kovpack " + info.name);
        if (option->value_name != nullptr && !value_attached) {
            if (i + 1 >= argc)
                throw std::runtime_error("option " + argument + " needs a value (" + option->value_name + ")");
            value = argv[++i];
        }
        if (option == &help_option) {
            parsed.help_asked = true;
            return parsed;
        }
        parsed.values[option->long_name].push_back(value);
    }
    size_t count = parsed.operands.size();
    if (count < info.min_operands || count > info.max_operands)
        throw std::runtime_error(std::string("kovpack ") + info.name + " takes " + info.operands + " (see kovpack " +
                                 info.name + " --help)");
    return parsed;
}

std::string command_help(const CommandInfo &info)
{
    std::string text = std::string("usage: kovpack ") + info.name + " [options] " + info.operands + "\n" +
                       info.summary + "\n\noptions:\n";
    std::vector<const OptionInfo *> all;
    for (const OptionInfo &option : info.options)
        all.push_back(&option);
    all.push_back(&help_option);
    for (const OptionInfo *option : all) {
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
