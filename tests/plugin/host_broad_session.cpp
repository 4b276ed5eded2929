// A host that runs the broad editor session: it loads the library named on the command line,
// plays a note, opens the editor on the X display, drives it through the session (the fixture's
// lines pass through to the output as they come), closes editor and instance and ends with 0; 1
// when anything of that fails.
#include "tests/plugin/broad_editor_session.h"
#include "tools/testhost/EditorWindow.h"
#include "tools/testhost/PluginHost.h"

#include <stdio.h>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: host_broad_session <plug-in library>\n");
        return 1;
    }
    PluginHost host;
    if (!host.load(argv[1]))
    {
        fprintf(stderr, "host_broad_session: %s\n", host.error().c_str());
        return 1;
    }
    host.start(48000.0f, 512);
    host.render(scheduleNotes({Note{0.0, 60, 100, 0.1}}, 48000.0), 4800);
    bool done = false;
    {
        EditorWindow editor(host);
        if (!editor.open())
        {
            fprintf(stderr, "host_broad_session: %s\n", editor.error().c_str());
            return 1;
        }
        std::string error;
        done = runBroadEditorSession(editor, error);
        if (!done)
            fprintf(stderr, "host_broad_session: %s\n", error.c_str());
        editor.close();
        editor.run(50);
    }
    host.unload();
    if (done)
        printf("broad session done\n");
    return done ? 0 : 1;
}
