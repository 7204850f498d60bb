// Long use: thousands of random commands and keystrokes on the real main
// window, each question and dialog answered at random by the robot, checked
// after every step against a model of what the user should see.
#include "document_fixture.h"
#include "process_usage.h"
#include "resource_ids.h"
#include "shell.h"

#include <chrono>
#include <cstdlib>
#include <map>
#include <random>

namespace {

// What the user should see, and what each file should hold.
struct Model {
    std::string path, text;
    int modified = 0;
    std::map<std::string, std::string> disk;
};

class SoakTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
            pool.push_back(folder.Path(name));
        missing = folder.Path("missing.txt");
        for (size_t i = 0; i < 2; ++i) {
            model.disk[pool[i]] = "file " + std::to_string(i) + "\r\n";
            WriteBytes(pool[i], model.disk[pool[i]]);
        }
    }

    int Pick(int count) { return static_cast<int>(random() % count); }

    // Scripts the Save dialog and the replace question; answers whether the
    // text will be saved.
    bool ScriptSaveAs()
    {
        if (Pick(4) == 0) {
            robot.CancelFileDialog();
            return false;
        }
        std::string path = pool[Pick(static_cast<int>(pool.size()))];
        robot.ChooseFile(path);
        ++confirmedDialogs;
        if (model.disk.count(path)) {
            bool replace = Pick(3) != 0;
            robot.Press(replace ? IDYES : IDNO);
            if (!replace)
                return false;
        }
        model.disk[path] = model.text;
        model.path = path;
        model.modified = 0;
        return true;
    }

    // Scripts the question about unsaved text; answers whether to go on.
    bool ScriptQuerySave()
    {
        if (!model.modified)
            return true;
        switch (Pick(3)) {
        case 0:
            robot.Press(IDYES);
            return ScriptSaveAs();
        case 1:
            robot.Press(IDNO);
            return true;
        default:
            robot.Press(IDCANCEL);
            return false;
        }
    }

    void Type()
    {
        const char keys[] = "abc xyz\n";
        int count = 1 + Pick(12);
        // Typed at the end, as after Ctrl+End: a load leaves the caret at the start.
        HWND editor = GetDlgItem(window, EDITOR_ID);
        SendMessageA(editor, EM_SETSEL, model.text.size(), model.text.size());
        for (int i = 0; i < count; ++i) {
            char key = keys[Pick(sizeof keys - 1)];
            SendMessageA(editor, WM_CHAR, key == '\n' ? '\r' : key, 1);
            model.text += key == '\n' ? "\r\n" : std::string(1, key);
        }
        model.modified = 1;
    }

    void New()
    {
        if (ScriptQuerySave())
            model = {"", "", 0, model.disk};
        Command(CMD_FILE_NEW);
    }

    void Open()
    {
        if (ScriptQuerySave()) {
            if (Pick(5) == 0) {
                robot.CancelFileDialog();
            } else {
                std::string path = Pick(6) == 0 ? missing : pool[Pick(static_cast<int>(pool.size()))];
                robot.ChooseFile(path);
                ++confirmedDialogs;
                if (model.disk.count(path)) {
                    model.path = path;
                    model.text = model.disk[path];
                    model.modified = 0;
                } else {
                    robot.Press(IDOK);  // "Unable to open file"
                }
            }
        }
        Command(CMD_FILE_OPEN);
    }

    void Save()
    {
        if (model.path.empty()) {
            ScriptSaveAs();
        } else {
            model.disk[model.path] = model.text;
            model.modified = 0;
        }
        Command(CMD_FILE_SAVE);
    }

    void SaveAs()
    {
        ScriptSaveAs();
        Command(CMD_FILE_SAVE_AS);
    }

    void Command(int id) { SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

    void ExpectAsModelled(int step)
    {
        SCOPED_TRACE("step " + std::to_string(step));
        robot.ExpectScriptDone();
        ASSERT_EQ(DocumentPath, model.path);
        ASSERT_EQ(Caption(window), (model.path.empty() ? "Untitled" : model.path) + " - Scrivet");
        ASSERT_EQ(DocumentModified, model.modified) << "the flag means unsaved changes";
        ASSERT_EQ(EditorText(window), model.text);
        if (!model.modified && !model.path.empty()) {
            ASSERT_EQ(ReadBytes(model.path), model.text) << "clean means saved";
        }
    }

    std::vector<std::string> pool;
    std::string missing;
    Model model;
    std::mt19937 random;
    int confirmedDialogs = 0;
};

TEST_F(SoakTest, ThousandsOfRandomCommandsKeepCaptionFlagTextAndFilesInStep)
{
    const char* seedText = std::getenv("SCRIVET_SOAK_SEED");
    const unsigned seed = seedText ? static_cast<unsigned>(std::atoi(seedText)) : 20261222u;
    random.seed(seed);
    SCOPED_TRACE("seed " + std::to_string(seed) + " (set SCRIVET_SOAK_SEED to repeat)");
    const int steps = 3000, warmUp = 200;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(150);
    size_t handles = 0, privateBytes = 0;
    int dialogsBefore = 0;
    int step = 0;
    for (; step < steps && std::chrono::steady_clock::now() < deadline; ++step) {
        if (step == warmUp) {
            handles = HandleCount();
            privateBytes = PrivateBytes();
            dialogsBefore = confirmedDialogs;
        }
        switch (Pick(10)) {
        case 0: New(); break;
        case 1: case 2: Open(); break;
        case 3: Save(); break;
        case 4: SaveAs(); break;
        default: Type(); break;
        }
        ExpectAsModelled(step);
        if (HasFatalFailure())
            return;
    }
    for (const auto& file : model.disk)
        EXPECT_EQ(ReadBytes(file.first), file.second) << file.first;
    const int dialogs = confirmedDialogs - dialogsBefore;
    std::printf("soak: %d steps, seed %u, handles %zu -> %zu over %d confirmed file dialogs, "
                "private bytes %zu -> %zu\n",
                step, seed, handles, HandleCount(), dialogs, privateBytes, PrivateBytes());
    ASSERT_GT(step, warmUp);
    // Wine's file dialog keeps one handle each time a file is confirmed in
    // it, in a program that does nothing else; the program's own transfers
    // are held to no growth at all by the leak test.
    EXPECT_LE(HandleCount(), handles + dialogs + 8) << "handles do not grow";
    EXPECT_LE(PrivateBytes(), privateBytes + 2 * 1024 * 1024) << "memory does not grow";
}

} // namespace
