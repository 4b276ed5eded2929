/*
 * Saves a module tree as nested text blocks and loads it back. A block is a header with type, name
 * and usually a version, then lines between braces; modules write their lines through save_state,
 * and child blocks follow inside. Loading matches a block to a module by name, settles which
 * version applies, then hands the stream to the module's load_state or to the default parameter
 * loader, repeating the same text for each voice. Reader functions share the stream position, so
 * whoever handles a block has to consume its closing brace, or the next header is read from the
 * wrong place.
 */
#include "modular/state_text.h"

#include "modular/QelGuiQueueWriter.h"
#include "modular/module.h"
#include "modular/module_parameters.h"
#include "parameters/Parameter.h"

#include <climits>
#include <iomanip>
#include <istream>
#include <ostream>
#include <string.h>
#include <string>

#define GUID_PREFIX_LENGTH 37

// Writes a line such as "type name version 3". A missing type or name fails the stream, so later
// output is dropped and the caller can detect it from the stream state.
static void state_write_header(std::ostream &out, const char *indent, const t_module *m)
{
    if (m->type_name == nullptr || m->name == nullptr)
    {
        out.setstate(std::ios::failbit);
        return;
    }
    out << indent << m->type_name << ' ' << m->name << " version " << std::to_string(m->version)
        << '\n';
}

// An empty or null indent marks the top level, where just the first module is written; deeper
// levels write the whole sibling chain. A module that is not saved takes its entire subtree out of
// the text.
int module_write_state(t_module *first, std::ostream &out, const char *indent)
{
    const std::string child_indent = std::string(indent != nullptr ? indent : "") + "  ";
    const bool top = indent == nullptr || indent[0] == '\0';
    for (t_module *m = first; m != nullptr; m = m->next_sibling)
    {
        if (m->saved != 0)
        {
            state_write_header(out, top ? "" : indent, m);
            out << (top ? "" : indent) << "{\n";
            // The module's own lines come before its child blocks, indented two spaces deeper than
            // its braces.
            if (m->save_state != nullptr)
                m->save_state(m, out, child_indent.c_str());
            module_write_state(m->first_child, out, child_indent.c_str());
            out << (top ? "" : indent) << "}\n";
        }
        if (top)
            break;
    }
    return 0;
}

int module_write_state_top(t_module *m, std::ostream *out)
{
    if (out != nullptr)
        module_write_state(m, *out, "");
    return 0;
}

// Writes headers and braces without any values or indentation, the brace on the header line. The
// saved flag is checked for children but not for the module passed in.
static void state_write_skeleton_block(const t_module *m, std::ostream &out)
{
    if (m->type_name == nullptr || m->name == nullptr)
    {
        out.setstate(std::ios::failbit);
        return;
    }
    out << m->type_name << ' ' << m->name << " version " << std::to_string(m->version) << " {\n";
    for (const t_module *child = m->first_child; child != nullptr; child = child->next_sibling)
        if (child->saved != 0)
            state_write_skeleton_block(child, out);
    out << "}\n";
}

void module_write_skeleton(t_module *m, std::ostream &out)
{
    if (m != nullptr)
        state_write_skeleton_block(m, out);
}

int module_save_state_default(t_module *m, std::ostream &out, const char *indent)
{
    if (m == nullptr || m->params == nullptr)
        return 0;
    for (const t_param_node *node = m->params->first; node != nullptr; node = node->next)
    {
        const char *name = node->parameter->getName();
        if (name == nullptr || name[0] == '\0' || (node->flags & PARAM_NOT_SAVED) != 0)
            continue;
        // The loader splits at white space, so a name with an empty value would take the next
        // line's name as its value; such parameters are left out.
        const std::string value = node->parameter->getValueString();
        if (value.empty())
            continue;
        out << (indent != nullptr ? indent : "") << ' ' << name << ' ' << value << '\n';
    }
    return 0;
}

// Skips white space and consumes the brace if it is next. At the end of the text it answers false,
// so callers also need to test their reads.
bool state_at_block_end(std::istream &in)
{
    in >> std::ws;
    if (in.peek() == '}')
    {
        in.get();
        return true;
    }
    return false;
}

// A decimal integer as the header's version; a missing number or one beyond int fails the stream.
static bool state_read_int(std::istream &in, int &value)
{
    in >> std::ws;
    bool negative = false;
    if (in.peek() == '-' || in.peek() == '+')
        negative = in.get() == '-';
    long long number = 0;
    bool digits = false;
    while (in.good() && in.peek() >= '0' && in.peek() <= '9')
    {
        number = number * 10 + (in.get() - '0');
        digits = true;
        // Checked after each digit, so number cannot overflow. The limit is one above INT_MAX
        // because -2147483648 is valid; 2147483648 without a minus passes here and fails below.
        if (number > (long long)INT_MAX + 1)
        {
            in.setstate(std::ios::failbit);
            return false;
        }
    }
    if (negative)
        number = -number;
    if (!digits || number > INT_MAX || number < INT_MIN)
    {
        in.setstate(std::ios::failbit);
        return false;
    }
    value = (int)number;
    return true;
}

// The prefix is an underscore and groups of 8, 4, 4, 4 and 12 characters joined by underscores: 1
// + 36 = 37. The length test comes first so that the indexes stay inside the string, and it
// demands at least one character after the prefix.
static bool state_has_guid(const char *name)
{
    return strlen(name) > GUID_PREFIX_LENGTH && name[0] == '_' && name[9] == '_' &&
           name[14] == '_' && name[19] == '_' && name[24] == '_';
}

static const char *state_without_guid(const char *name)
{
    return state_has_guid(name) ? name + GUID_PREFIX_LENGTH : name;
}

// With two prefixes these alone decide, so a module renamed after saving is still found. With one,
// the text after it is compared with the plain name.
bool names_equal(const char *a, const char *b)
{
    if (a == nullptr || b == nullptr)
        return false;
    const bool guid_a = state_has_guid(a);
    const bool guid_b = state_has_guid(b);
    if (guid_a && guid_b)
        return strncmp(a, b, GUID_PREFIX_LENGTH) == 0;
    if (guid_a)
        return strcmp(a + GUID_PREFIX_LENGTH, b) == 0;
    if (guid_b)
        return strcmp(a, b + GUID_PREFIX_LENGTH) == 0;
    return strcmp(a, b) == 0;
}

// The stripped form ignores both prefixes, so equal names match even when their prefixes differ.
static bool state_names_match(const char *a, const char *b, bool stripped)
{
    if (a == nullptr || b == nullptr)
        return false;
    return stripped ? strcmp(state_without_guid(a), state_without_guid(b)) == 0 : names_equal(a, b);
}

// Siblings first; at the end of a chain, on into the first child of the last module compared.
static t_module *state_find_target(t_module *first, const char *name, bool stripped)
{
    t_module *m = first;
    while (m != nullptr)
    {
        if (state_names_match(m->name, name, stripped))
            return m;
        t_module *next = m->next_sibling;
        m = next != nullptr ? next : m->first_child;
    }
    return nullptr;
}

// The file's version counts only for the same type and when it is not newer than the module. For a
// module at version 3, file version 2 gives 2, while file version 5 or another type gives 3.
static void state_apply_version_rule(t_module *x, const char *type_word, int file_version)
{
    const bool same_type =
        x->type_name != nullptr && type_word != nullptr && strcmp(x->type_name, type_word) == 0;
    x->loaded_version = same_type && file_version <= x->version ? file_version : x->version;
}

// Counts braces from just after the block's opening word; a block that never closes consumes
// the rest of the text.
static void state_skip_block(std::istream &in)
{
    // The opening brace was already read as a header word, so counting starts at 1. In "a { b } }"
    // the inner pair goes to 2 and back to 1, and the last brace ends the block.
    int depth = 1;
    for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get())
    {
        if (c == '{')
            ++depth;
        else if (c == '}' && --depth == 0)
        {
            in.get(); // the line end
            return;
        }
    }
}

// Runs `load` on `m` and then on each of its voices from the same stream position, so every voice
// reads the lines its master read.
template <typename Load>
static void state_load_with_voices(t_module *m, std::istream &in, Load load)
{
    // Taken before the master loads, since its loader moves the stream.
    const std::istream::pos_type start = in.tellg();
    load(m);
    if (start == std::istream::pos_type(-1))
        return; // the stream cannot rewind, so the voices keep their values
    for (t_module_node *node = m->slaves; node != nullptr; node = node->next)
    {
        // A load that reached the end of the text leaves state bits set, and seekg does nothing
        // while the stream is failed. After the last voice the stream stands where that voice
        // stopped.
        in.clear();
        in.seekg(start);
        load(node->module);
    }
}

void module_load_block(t_module *m, std::istream &in, const char *type_word, int file_version)
{
    if (m == nullptr)
        return;
    // The master decides whether the block is read or skipped; a voice without load_state just
    // gets its version set.
    if (m->load_state == nullptr)
    {
        state_skip_block(in);
        return;
    }
    state_load_with_voices(m, in,
                           [&](t_module *x)
                           {
                               // Set before load_state runs, so the loader can ask
                               // module_loaded_version which layout to expect.
                               state_apply_version_rule(x, type_word, file_version);
                               if (x->load_state != nullptr)
                                   x->load_state(x, in);
                           });
}

// Reads blocks until a closing brace or the end of the text. Without name matching, every block
// goes to the first module.
int module_read_state(t_module *first, std::istream &in, bool match_names)
{
    // Applies until a header supplies a version.
    int file_version = 1;
    while (in.good())
    {
        in >> std::ws;
        const int next = in.peek();
        // The brace belongs to the enclosing block and is left for the caller to consume.
        if (next == '}' || next == std::char_traits<char>::eof())
            return 0;
        std::string type_word, name_word, third;
        if (!(in >> type_word >> name_word >> third))
            return 0;
        // The third word is either "version", followed by a number and the brace, or already the
        // brace.
        if (third == "version")
        {
            if (!state_read_int(in, file_version) || !(in >> third))
                return 0;
        }
        t_module *target = first;
        if (match_names)
        {
            // Prefixes are respected first, so modules sharing a plain name are told apart by
            // them; the search that ignores prefixes runs only when that finds nothing.
            target = state_find_target(first, name_word.c_str(), false);
            if (target == nullptr)
                target = state_find_target(first, name_word.c_str(), true);
        }
        if (target == nullptr || target->saved == 0)
            state_skip_block(in);
        else if (target->load_mode > 0)
        {
            // With a positive load_mode and load_all off, the default loader replaces the module's
            // own load_state, because it filters parameters one by one.
            if (target->load_all < 1)
                state_load_with_voices(target, in,
                                       [&](t_module *x)
                                       {
                                           state_apply_version_rule(x, type_word.c_str(),
                                                                    file_version);
                                           module_load_state_default(x, in);
                                       });
            else
                module_load_block(target, in, type_word.c_str(), file_version);
        }
        else if (target->load_all >= 1 && target->protect >= 1)
            state_skip_block(in);
        else
            module_load_block(target, in, type_word.c_str(), file_version);
        in >> std::ws;
    }
    return 0;
}

int module_read_state_unnamed(t_module *m, std::istream *in)
{
    if (in != nullptr)
        module_read_state(m, *in, false);
    return 0;
}

// A negative mode loads everything. Mode 0 holds back protected parameters if the module has
// protect set. A positive mode does the reverse and loads just the protected ones, unless load_all
// is set.
static bool state_may_load(const t_module *m, int flags)
{
    if (m->load_mode < 0)
        return true;
    if (m->load_mode == 0)
        return !(m->protect >= 1 && (flags & PARAM_PROTECTED) != 0);
    return (flags & PARAM_PROTECTED) != 0 || m->load_all != 0;
}

// Sends the values as they stand after loading, as display text for parameters flagged for it and
// as a query result for the others.
static void state_report_parameters(t_module *m)
{
    if (m->saved == 0 || m->listener == nullptr || m->params == nullptr)
        return;
    for (const t_param_node *node = m->params->first; node != nullptr; node = node->next)
    {
        const int id = node->parameter->getIndex();
        if ((node->flags & PARAM_REPORT_TEXT) != 0)
            m->listener->writeString(m, id, node->parameter->getDisplayText().c_str());
        else
            m->listener->writeQueryResult(m, id);
    }
}

int module_load_state_default(t_module *m, std::istream &in)
{
    if (m == nullptr)
        return 0;
    // A module with children reads its block as child blocks, not as parameter lines.
    // module_read_state stops in front of the closing brace, so it is consumed here.
    if (m->first_child != nullptr)
    {
        module_read_state(m->first_child, in, true);
        state_at_block_end(in);
    }
    else if (m->params != nullptr)
    {
        std::string name, value;
        while (!state_at_block_end(in))
        {
            if (!(in >> name))
                break; // the end of the text
            if (!(in >> value))
                break; // a name cut off from its value sets nothing
            if (value == "}")
                break; // nor does a last name without one, and the brace still ends the block
            t_param_node *node = module_find_parameter_by_name(m, name.c_str());
            // The value has already been read, so skipping an unknown or refused parameter keeps
            // the following pairs aligned.
            if (node == nullptr || (node->flags & PARAM_NOT_LOADED) != 0 ||
                !state_may_load(m, node->flags))
                continue;
            node->parameter->setValueString(value.c_str());
            // Called after the value is set, so the handler sees the loaded value.
            if (m->parameter_changed != nullptr)
                m->parameter_changed(m, node->parameter->getIndex(), PARAMETER_LOADED);
        }
    }
    // Also reached when the text broke off early, so the listener gets whatever was loaded.
    state_report_parameters(m);
    return 0;
}

// Same nesting as the full state, but headers carry no version and save_part receives the kind to
// write.
static void state_write_part_chain(t_module *first, std::ostream &out, const std::string &indent,
                                   int kind)
{
    const std::string child_indent = indent + "  ";
    for (t_module *m = first; m != nullptr; m = m->next_sibling)
    {
        if (m->saved != 0)
        {
            if (m->type_name == nullptr || m->name == nullptr)
            {
                out.setstate(std::ios::failbit);
                return;
            }
            out << indent << m->type_name << ' ' << m->name << '\n' << indent << "{\n";
            if (m->save_part != nullptr)
                m->save_part(m, out, child_indent.c_str(), kind);
            state_write_part_chain(m->first_child, out, child_indent, kind);
            out << indent << "}\n";
        }
        // An empty indent means the top call, which writes one module; nested calls have at least
        // two spaces and go through all siblings.
        if (indent.empty())
            break;
    }
}

int module_write_part(t_module *m, std::ostream &out, int kind)
{
    state_write_part_chain(m, out, "", kind);
    return 0;
}

// Type and name are read past without comparison, so the caller has to pick the module. Voices get
// the same text as their master.
int module_read_part(t_module *m, std::istream &in, int kind)
{
    if (m == nullptr)
        return 0;
    while (in.good())
    {
        std::string type_word, name_word, opening;
        if (!(in >> type_word >> name_word >> std::setw(15) >> opening))
            return 0;
        if (m->load_part != nullptr)
            state_load_with_voices(m, in,
                                   [&](t_module *x)
                                   {
                                       if (x->load_part != nullptr)
                                           x->load_part(x, in, kind);
                                   });
        in >> std::ws;
        // A closing brace next ends the read and stays in the stream.
        if (in.peek() == '}')
            return 0;
    }
    return 0;
}

int module_version(const t_module *m)
{
    return m != nullptr ? m->version : 0;
}

int module_loaded_version(const t_module *m)
{
    return m != nullptr ? m->loaded_version : 0;
}

// Sets both, so a module that has not loaded anything reports its own version as the loaded one.
void module_set_version(t_module *m, int version)
{
    if (m == nullptr)
        return;
    m->version = version;
    m->loaded_version = version;
}
