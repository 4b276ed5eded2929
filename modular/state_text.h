// Module state text: every saved module's parameter lines, nested as the module tree is nested.
//   <indent><type> <name> version <n>
//   <indent>{
//   <indent>   <parameter> <value>        (one per saved parameter, child indent plus one blank)
//   <child blocks, indented two more blanks>
//   <indent>}
// Reading matches blocks to modules by instance name, skips blocks it cannot place by counting
// braces, and stops quietly at the end of the text.
#pragma once

#include <iosfwd>

struct t_module;

int module_write_state(t_module *first, std::ostream &out, const char *indent);
int module_write_state_top(t_module *m, std::ostream *out);
// The reload form: type, name, "version n {" per module with no parameter lines and no indent;
// the given module, then every saved module below it.
void module_write_skeleton(t_module *m, std::ostream &out);

int module_read_state(t_module *first, std::istream &in, bool match_names);
int module_read_state_unnamed(t_module *m, std::istream *in);
void module_load_block(t_module *m, std::istream &in, const char *type_word, int file_version);

int module_save_state_default(t_module *m, std::ostream &out, const char *indent);
int module_load_state_default(t_module *m, std::istream &in);

// Skips white space; consumes a "}" and answers true, or leaves the next character and answers
// false.
bool state_at_block_end(std::istream &in);
// Instance names compared through a 37-character GUID prefix on either side.
bool names_equal(const char *a, const char *b);

int module_write_part(t_module *m, std::ostream &out, int kind);
int module_read_part(t_module *m, std::istream &in, int kind);

int module_version(const t_module *m);
int module_loaded_version(const t_module *m);
void module_set_version(t_module *m, int version);
