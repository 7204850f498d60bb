// Scrivet's benchmarks: each figure of the program beside the floor measured
// in the same run on the same bytes. Prints one line per measurement; the
// bench script turns them into the table.
//
//   bench transfer        open and save of 1, 10 and 50 MB documents
//   bench typing          one typed character at the end of 10 MB
//   bench load-options    what makes the edit control take text faster
//   bench open-order MB   Open of one size with program and floor in both orders
//   bench write-document MB  writes the document the memory figures open
//   bench memory MB       peak memory of opening an MB document
//   bench memory-save MB  peak memory of opening and then saving it
//   bench save-steps      what each call a save makes beside the replace
//                         floor's costs
//   bench save-calls      what a save spends in each call of the file-call
//                         table
//   bench save-requests   one save of 1 KB, its stamp and the replace floor,
//                         each marked for a count of the server's requests
//   bench open-through-dialog CLASS PATH  opens PATH in the running program
//                         of that window class through its Open dialog, as a
//                         user does, for its peak memory to be read
//   bench startup LABEL EXE CLASS...  time to the first shown window of
//                         each EXE, their starts by turns
#include "document.h"
#include "editor_text.h"
#include "editor_window.h"
#include "file_calls.h"
#include "file_stamp.h"
#include "safe_save.h"
#include "transfer_support.h"
#include "floor.h"
#include "shell.h"

#include <dlgs.h>
#include <emmintrin.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

double Seconds()
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / frequency.QuadPart;
}

double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// What comes before an action and is not timed with it.
using Untimed = std::function<void()>;

// The median of a few runs of the action, in seconds.
double Time(const std::function<void()>& action, int runs, const Untimed& before = nullptr)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (before)
            before();
        double start = Seconds();
        action();
        times.push_back(Seconds() - start);
    }
    return Median(times);
}

// The medians of the program's and the floor's action, run by turns after
// one unmeasured run of each, so that drift in the machine hits both alike.
// Each turn starts one action further on, so that no action is always the
// first of its turn. What an action has before it (where befores has an
// entry for it) runs untimed.
std::vector<double> Compare(const std::vector<std::function<void()>>& actions, int runs,
                            const std::vector<Untimed>& befores = {})
{
    std::vector<std::vector<double>> times(actions.size());
    auto before = [&](size_t a) {
        if (a < befores.size() && befores[a])
            befores[a]();
    };
    for (size_t a = 0; a < actions.size(); ++a) {
        before(a);
        actions[a]();
    }
    for (int i = 0; i < runs; ++i) {
        for (size_t k = 0; k < actions.size(); ++k) {
            const size_t a = (static_cast<size_t>(i) + k) % actions.size();
            before(a);
            double start = Seconds();
            actions[a]();
            times[a].push_back(Seconds() - start);
        }
    }
    std::vector<double> medians;
    for (const auto& series : times)
        medians.push_back(Median(series));
    return medians;
}

std::string TempPath(const std::string& name)
{
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    return std::string(folder) + name;
}

// A document of CR LF lines of 80 characters, or one single line.
std::string MakeDocument(size_t megabytes, bool singleLine)
{
    std::string text;
    text.reserve(megabytes << 20);
    const std::string line = "The quick brown fox jumps over the lazy dog; pack my box with five dozen jugs!!";
    while (text.size() < (megabytes << 20))
        text += singleLine ? line + "  " : line + "\r\n";
    text.resize(megabytes << 20);
    return text;
}

void WriteWhole(const std::string& path, const std::string& bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// Bytes of a save's, in a buffer that nothing fills before they are put in.
struct Bytes {
    std::unique_ptr<char[]> data;
    DWORD length = 0;
};

// The floor of taking the text for a save: the control's Unicode text,
// converted to the code page, in a buffer of its own.
Bytes FloorTakeText(HWND window)
{
    HWND editor = GetDlgItem(window, EDITOR_ID);
    int characters = GetWindowTextLengthW(editor);
    std::unique_ptr<wchar_t[]> text(new wchar_t[static_cast<size_t>(characters) + 1]);
    int copied = GetWindowTextW(editor, text.get(), characters + 1);
    int length = WideCharToMultiByte(CP_ACP, 0, text.get(), copied, nullptr, 0, nullptr, nullptr);
    Bytes bytes{std::unique_ptr<char[]>(new char[static_cast<size_t>(length) + 1]), static_cast<DWORD>(length)};
    WideCharToMultiByte(CP_ACP, 0, text.get(), copied, bytes.data.get(), length, nullptr, nullptr);
    return bytes;
}

// The least that taking the text can cost: the control's Unicode text, in
// one buffer of its size, converted where it lies by the cheapest correct
// conversion (sixteen ASCII characters a step with SSE2, a table for any
// other character), which finds whether every character has a byte.
struct LeastTable {
    unsigned char bytes[65536] = {};
    LeastTable()
    {
        for (int b = 1; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            wchar_t character = 0;
            if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, &byte, 1, &character, 1) == 1)
                bytes[character] = static_cast<unsigned char>(b);
        }
    }
};

__attribute__((target("sse2"))) bool ConvertLeast(const wchar_t* text, int length, char* out)
{
    static const LeastTable* table = new LeastTable;
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    int i = 0;
    for (; i + 16 <= length; i += 16) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 8));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(first, second), high), _mm_setzero_si128()))
            != 0xFFFF)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(first, second));
    }
    for (; i < length; ++i) {
        const unsigned char byte = table->bytes[static_cast<unsigned short>(text[i])];
        if (byte == 0)
            return false;
        out[i] = static_cast<char>(byte);
    }
    return true;
}

void LeastTakeText(HWND window)
{
    HWND editor = GetDlgItem(window, EDITOR_ID);
    int characters = GetWindowTextLengthW(editor);
    auto* text = static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, (static_cast<size_t>(characters) + 1) * 2));
    int copied = GetWindowTextW(editor, text, characters + 1);
    ConvertLeast(text, copied, reinterpret_cast<char*>(text));
    HeapFree(GetProcessHeap(), 0, text);
}

void FloorReplaceThroughHandle(const std::string& path, const char* bytes, DWORD length, bool lasting);

// The floor of the whole save, doing exactly its work: the least taking of
// the text (one buffer of its size, GetWindowTextW, the cheapest correct
// conversion over it, where it lies) and the replace that lasts a power cut
// (a side file written and flushed, renamed through its handle, the file
// and its folder flushed). The editor is found once, by whoever calls.
void WholeSaveFloor(HWND editor, const std::string& path)
{
    int characters = GetWindowTextLengthW(editor);
    auto* text = static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, (static_cast<size_t>(characters) + 1) * 2));
    int copied = GetWindowTextW(editor, text, characters + 1);
    ConvertLeast(text, copied, reinterpret_cast<char*>(text));
    FloorReplaceThroughHandle(path, reinterpret_cast<char*>(text), static_cast<DWORD>(copied), true);
    HeapFree(GetProcessHeap(), 0, text);
}

// What no program can avoid: the control's copy of its text into a buffer
// of its size.
void UnicodeTextAlone(HWND window)
{
    HWND editor = GetDlgItem(window, EDITOR_ID);
    int characters = GetWindowTextLengthW(editor);
    auto* text = static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, (static_cast<size_t>(characters) + 1) * 2));
    GetWindowTextW(editor, text, characters + 1);
    HeapFree(GetProcessHeap(), 0, text);
}

// A flushed write of the bytes to a file made new; nothing more.
void FloorWriteNew(const std::string& path, const char* bytes, DWORD length)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes, length, &written, nullptr);
    FlushFileBuffers(file);
    CloseHandle(file);
}

// The floor of a safe save: what any atomic replace must do. A new file in
// the same folder, created, written, flushed and closed, renamed over the
// old file.
void FloorReplace(const std::string& path, const char* bytes, DWORD length)
{
    const std::string side = path + ".floor-side";
    FloorWriteNew(side, bytes, length);
    MoveFileExA(side.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

// The same through the new file's own handle, as the program renames: an
// atomic replace that makes the fewest requests. One that lasts a power cut
// also flushes the file again after the rename (its new name with it) and
// then its folder, without which Linux may bring the old name back.
void FloorReplaceThroughHandle(const std::string& path, const char* bytes, DWORD length, bool lasting = false)
{
    const std::string side = path + ".floor-side";
    HANDLE file = CreateFileA(side.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    DWORD written = 0;
    WriteFile(file, bytes, length, &written, nullptr);
    FlushFileBuffers(file);
    alignas(FILE_RENAME_INFO) char buffer[sizeof(FILE_RENAME_INFO) + MAX_PATH * sizeof(wchar_t)] = {};
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer);
    rename->ReplaceIfExists = TRUE;
    const int characters = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, rename->FileName, MAX_PATH) - 1;
    rename->FileNameLength = static_cast<DWORD>(characters) * sizeof(wchar_t);
    SetFileInformationByHandle(file, FileRenameInfo, rename, sizeof buffer);
    if (lasting)
        FlushFileBuffers(file);
    CloseHandle(file);
    if (!lasting)
        return;
    const std::string folder = path.substr(0, path.rfind('\\') + 1);
    HANDLE held = CreateFileA(folder.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    FlushFileBuffers(held);
    CloseHandle(held);
}

std::wstring Wide(const std::string& path)
{
    wchar_t wide[MAX_PATH] = L"";
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    return wide;
}

// The program's save over the file at path, its save path made as a save
// makes it.
bool SaveSafelyAt(HWND window, const std::string& path, const char* bytes, DWORD length)
{
    SavePath save;
    SavePathOf(Wide(path).c_str(), save);
    return SaveSafely(window, save, bytes, length) == SaveResult::Saved;
}

// The file known as it is, as after the program's own last save of those
// bytes.
void KnowFileAt(const std::string& path, const std::string& bytes)
{
    RememberDocumentFileAt(Wide(path).c_str(), bytes.data(), static_cast<DWORD>(bytes.size()));
}

// The whole save (StoreDocument over a file of the same size, known as the
// program's own) against the floor of the whole save, by turns, at the
// sizes users have: the headline of the save.
void WholeSave(HWND window)
{
    struct Size {
        const char* name;
        size_t bytes;
        int runs;
    };
    HWND editor = GetDlgItem(window, EDITOR_ID);
    for (Size size : {Size{"1KB", 1024, 101}, Size{"1MB", 1 << 20, 31}, Size{"10MB", 10 << 20, 15},
                      Size{"50MB", 50 << 20, 15}}) {
        std::string text = MakeDocument(50, false);
        text.resize(size.bytes);
        const std::string target = TempPath("bench-whole.txt"), floorTarget = target + ".floor";
        PutEditorText(window, text);
        WriteWhole(target, text);
        WriteWhole(floorTarget, text);
        std::vector<double> save = Compare({[&] {
                                                lstrcpyA(DocumentPath, target.c_str());
                                                StoreDocument(window, EDITOR_ID);
                                            },
                                            [&] { WholeSaveFloor(editor, floorTarget); }},
                                           size.runs, {[&] { KnowFileAt(target, text); }, nullptr});
        std::printf("whole %s %.5f %.5f\n", size.name, save[0], save[1]);
        std::fflush(stdout);
        DeleteFileA(target.c_str());
        DeleteFileA(floorTarget.c_str());
    }
}

void Transfer(HWND window)
{
    struct Size {
        size_t megabytes;
        bool singleLine;
    };
    for (Size size : {Size{1, false}, Size{10, false}, Size{50, false}, Size{10, true}}) {
        std::string name = std::to_string(size.megabytes) + (size.singleLine ? "-line" : "");
        std::string source = TempPath("bench-" + name + ".txt"), target = TempPath("bench-out.txt");
        WriteWhole(source, MakeDocument(size.megabytes, size.singleLine));
        int runs = size.megabytes >= 50 ? 3 : 5;
        // A save's flush takes now 50 ms, now 230 ms at 50 MB here (the
        // virtual disk's writeback): its median needs many turns, which
        // cost seconds where the opens cost minutes.
        const int saveRuns = 15;
        std::vector<double> open = Compare({[&] {
                                                lstrcpyA(DocumentPath, source.c_str());
                                                LoadDocument(window, EDITOR_ID);
                                            },
                                            [&] { FloorOpen(window, EDITOR_ID, source.c_str()); }},
                                           runs);
        // The program saves over an existing file the safe way (a new file
        // that takes the old one's name); a file with a second name it
        // writes in place. Each floor replaces a file of the same size.
        std::string floorTarget = target + ".floor", inPlaceTarget = target + ".in-place";
        std::string secondName = target + ".second-name", newTarget = target + ".new";
        lstrcpyA(DocumentPath, source.c_str());
        LoadDocument(window, EDITOR_ID);
        const Bytes taken = FloorTakeText(window);
        const std::string bytes(taken.data.get(), taken.length);
        WriteWhole(target, bytes);
        WriteWhole(floorTarget, bytes);
        WriteWhole(inPlaceTarget, bytes);
        CreateHardLinkA(secondName.c_str(), inPlaceTarget.c_str(), nullptr);
        // Each save starts where the program's own last save of that file
        // left it: knowing the file as it is. The other actions write the
        // same files, which to the program is another program's change.
        auto knowsFile = [&bytes](const std::string& path) -> Untimed {
            return [path, &bytes] { KnowFileAt(path, bytes); };
        };
        std::vector<double> save = Compare({[&] {
                                                lstrcpyA(DocumentPath, target.c_str());
                                                StoreDocument(window, EDITOR_ID);
                                            },
                                            [&] {
                                                Bytes taken = FloorTakeText(window);
                                                FloorReplace(floorTarget, taken.data.get(), taken.length);
                                            },
                                            [&] {
                                                SaveSafelyAt(window, target, bytes.data(),
                                                             static_cast<DWORD>(bytes.size()));
                                            },
                                            [&] {
                                                FloorReplace(floorTarget, bytes.data(),
                                                             static_cast<DWORD>(bytes.size()));
                                            },
                                            [&] {
                                                lstrcpyA(DocumentPath, inPlaceTarget.c_str());
                                                StoreDocument(window, EDITOR_ID);
                                            },
                                            [&] {
                                                DeleteFileA(newTarget.c_str());
                                                FloorWriteNew(newTarget, bytes.data(), static_cast<DWORD>(bytes.size()));
                                            },
                                            [&] {
                                                FloorReplaceThroughHandle(floorTarget, bytes.data(),
                                                                          static_cast<DWORD>(bytes.size()));
                                            },
                                            [&] {
                                                FloorReplaceThroughHandle(floorTarget, bytes.data(),
                                                                          static_cast<DWORD>(bytes.size()), true);
                                            }},
                                           saveRuns, {knowsFile(target), nullptr, knowsFile(target), nullptr,
                                                      knowsFile(inPlaceTarget)});
        std::printf("open %s %zu %.4f %.4f\n", name.c_str(), size.megabytes, open[0], open[1]);
        // Taking the text (Unicode, checked against the code page,
        // converted) by turns with its floors alone: the saves' writing
        // back of their files would weigh on whichever came after them.
        std::vector<double> take = Compare({[&] {
                                                UINT length = 0;
                                                bool replaced = false;
                                                TextToStore(window, EDITOR_ID, length, replaced);
                                            },
                                            [&] { LeastTakeText(window); },
                                            [&] { UnicodeTextAlone(window); },
                                            [&] { FloorTakeText(window); }},
                                           11);
        std::printf("save %s %zu %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f\n", name.c_str(), size.megabytes, save[0],
                    save[1], save[2], save[3], save[4], save[5], save[6], save[7]);
        std::printf("take %s %zu %.4f %.4f %.4f %.4f\n", name.c_str(), size.megabytes, take[0], take[1], take[2],
                    take[3]);
        std::fflush(stdout);
        for (const std::string& path : {source, target, floorTarget, inPlaceTarget, secondName, newTarget})
            DeleteFileA(path.c_str());
    }
}

// What each call of the file-call table costs a save of 1 KB, summed over
// its calls in a save, and what the calls outside the table (the looks at
// the file, closing handles) cost together.
const int TimedCalls = 25;
double Spent[TimedCalls];
int Calls[TimedCalls];
const char* CallNames[TimedCalls];

// A stand-in that times the table's own call.
template <int Id, typename F> struct Timer;
template <int Id, typename R, typename... A> struct Timer<Id, R(WINAPI*)(A...)> {
    static inline R(WINAPI* original)(A...);
    static R WINAPI Call(A... a)
    {
        double start = Seconds();
        R result = original(a...);
        Spent[Id] += Seconds() - start;
        ++Calls[Id];
        return result;
    }
};

template <int Id, typename F> void TimeCall(F& call, const char* name)
{
    Timer<Id, F>::original = call;
    call = Timer<Id, F>::Call;
    CallNames[Id] = name;
}

void SaveCalls()
{
    TimeCall<0>(FileSystem.CreateFileA, "CreateFileA");
    TimeCall<1>(FileSystem.ReadFile, "ReadFile");
    TimeCall<2>(FileSystem.WriteFile, "WriteFile");
    TimeCall<3>(FileSystem.SetEndOfFile, "SetEndOfFile");
    TimeCall<4>(FileSystem.FlushFileBuffers, "FlushFileBuffers");
    TimeCall<5>(FileSystem.SetFileInformationByHandle, "SetFileInformationByHandle");
    TimeCall<8>(FileSystem.GetKernelObjectSecurity, "GetKernelObjectSecurity");
    TimeCall<9>(FileSystem.SetSecurityInfo, "SetSecurityInfo");
    TimeCall<10>(FileSystem.GetFinalPathNameByHandleW, "GetFinalPathNameByHandleW");
    TimeCall<11>(FileSystem.GetLongPathNameW, "GetLongPathNameW");
    TimeCall<12>(FileSystem.FindFirstStreamW, "FindFirstStreamW");
    TimeCall<13>(FileSystem.CreateFileW, "CreateFileW");
    TimeCall<14>(FileSystem.GetShortPathNameW, "GetShortPathNameW");
    TimeCall<15>(FileSystem.GetFileAttributesA, "GetFileAttributesA");
    TimeCall<16>(FileSystem.FindFirstFileA, "FindFirstFileA");
    TimeCall<17>(FileSystem.FindNextFileA, "FindNextFileA");
    TimeCall<18>(FileSystem.GetFileInformationByHandleEx, "GetFileInformationByHandleEx");
    TimeCall<19>(FileSystem.GetFileInformationByHandle, "GetFileInformationByHandle");
    TimeCall<20>(FileSystem.GetFileSizeEx, "GetFileSizeEx");
    TimeCall<21>(FileSystem.SetFilePointerEx, "SetFilePointerEx");
    TimeCall<22>(FileSystem.GetFileType, "GetFileType");
    TimeCall<23>(FileSystem.QueryFile, "QueryFile");
    TimeCall<24>(FileSystem.FindNextStreamW, "FindNextStreamW");
    const std::string path = TempPath("bench-calls.txt");
    const std::string bytes(1024, 'n');
    WriteWhole(path, bytes);
    const int rounds = 200;
    double total = 0, counted = 0;
    for (int i = 0; i < rounds; ++i) {
        // Each save as after the program's own last one: the file known as
        // it is, which costs the save nothing and is not counted.
        double spent[TimedCalls];
        int calls[TimedCalls];
        std::memcpy(spent, Spent, sizeof spent);
        std::memcpy(calls, Calls, sizeof calls);
        KnowFileAt(path, bytes);
        std::memcpy(Spent, spent, sizeof spent);
        std::memcpy(Calls, calls, sizeof calls);
        double start = Seconds();
        SaveSafelyAt(nullptr, path, bytes.data(), static_cast<DWORD>(bytes.size()));
        total += Seconds() - start;
    }
    for (int id = 0; id < TimedCalls; ++id) {
        if (Calls[id] != 0)
            std::printf("save-call %s %.1f %.1f\n", CallNames[id], static_cast<double>(Calls[id]) / rounds,
                        Spent[id] / rounds * 1e6);
        counted += Spent[id];
    }
    std::printf("save-call outside-the-table - %.1f\n", (total - counted) / rounds * 1e6);
    std::printf("save-call whole-save - %.1f\n", total / rounds * 1e6);
    DeleteFileA(path.c_str());
}

// The same as the Open figures for one size, with the floor run first in
// each turn, to tell an order effect from a real difference.
void OpenOrder(HWND window, size_t megabytes)
{
    std::string source = TempPath("bench-order.txt");
    WriteWhole(source, MakeDocument(megabytes, false));
    auto program = [&] {
        lstrcpyA(DocumentPath, source.c_str());
        LoadDocument(window, EDITOR_ID);
    };
    auto floor = [&] { FloorOpen(window, EDITOR_ID, source.c_str()); };
    std::vector<double> programFirst = Compare({program, floor}, 9);
    std::vector<double> floorFirst = Compare({floor, program}, 9);
    std::printf("open-order %zu program-first %.4f %.4f floor-first %.4f %.4f\n", megabytes, programFirst[0],
                programFirst[1], floorFirst[1], floorFirst[0]);
    DeleteFileA(source.c_str());
}

// Handles one typed character at the end of the text through a message loop
// like the program's own; answers the seconds per character.
double TypeAtEnd(HWND window, HACCEL accelerators, int characters)
{
    HWND editor = GetDlgItem(window, EDITOR_ID);
    int length = GetWindowTextLengthA(editor);
    SendMessageA(editor, EM_SETSEL, length, length);
    SetFocus(editor);
    double start = Seconds();
    for (int i = 0; i < characters; ++i) {
        PostMessageW(editor, WM_CHAR, 'a' + i % 26, 1);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (!accelerators || !TranslateAcceleratorW(window, accelerators, &message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
    }
    return (Seconds() - start) / characters;
}

void Typing(HWND window)
{
    std::string text = MakeDocument(10, false);
    HACCEL accelerators = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(109));
    HWND plain = CreateFloorWindow(GetModuleHandleA(nullptr), "BenchPlain", SW_SHOWNORMAL);
    SetDlgItemTextA(window, EDITOR_ID, text.c_str());
    SetDlgItemTextA(plain, EDITOR_ID, text.c_str());
    const int characters = 100;
    std::vector<double> program, floor;
    for (int round = 0; round < 3; ++round) {
        program.push_back(TypeAtEnd(window, accelerators, characters));
        floor.push_back(TypeAtEnd(plain, nullptr, characters));
    }
    std::printf("typing 10 %.6f %.6f\n", Median(program), Median(floor));
    DestroyWindow(plain);
}

// What the program may do around putting text into the editor, without
// changing its class, styles or what the user sees, and what each costs.
void LoadOptions(HWND window)
{
    std::string text = MakeDocument(10, false);
    HWND editor = GetDlgItem(window, EDITOR_ID);
    struct Option {
        const char* name;
        std::function<void()> put;
    };
    const Option options[] = {
        {"plain", [&] { SetDlgItemTextA(window, EDITOR_ID, text.c_str()); }},
        {"no-redraw",
         [&] {
             SendMessageA(editor, WM_SETREDRAW, FALSE, 0);
             SetDlgItemTextA(window, EDITOR_ID, text.c_str());
             SendMessageA(editor, WM_SETREDRAW, TRUE, 0);
             InvalidateRect(editor, nullptr, TRUE);
         }},
        {"hidden",
         [&] {
             ShowWindow(editor, SW_HIDE);
             SetDlgItemTextA(window, EDITOR_ID, text.c_str());
             ShowWindow(editor, SW_SHOW);
         }},
        {"empty-first",
         [&] {
             SetDlgItemTextA(window, EDITOR_ID, "");
             SetDlgItemTextA(window, EDITOR_ID, text.c_str());
         }},
        {"em-replacesel",
         [&] {
             SetDlgItemTextA(window, EDITOR_ID, "");
             SendMessageA(editor, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
         }},
    };
    for (const Option& option : options)
        std::printf("load-option %s 10 %.4f\n", option.name, Time(option.put, 3));
}

std::string MemoryDocument(int megabytes)
{
    return TempPath("bench-memory-" + std::to_string(megabytes) + ".txt");
}

// In a process of its own, so that the process measured holds nothing of
// the making of it.
void WriteDocument(int megabytes)
{
    WriteWhole(MemoryDocument(megabytes), MakeDocument(static_cast<size_t>(megabytes), false));
}

void Memory(HWND window, int megabytes, bool save)
{
    std::string path = MemoryDocument(megabytes);
    lstrcpyA(DocumentPath, path.c_str());
    LoadDocument(window, EDITOR_ID);
    if (save)
        StoreDocument(window, EDITOR_ID);
    // The bench script reads this process's peak from outside meanwhile.
    std::printf("loaded\n");
    std::fflush(stdout);
    Sleep(3000);
}

// A window of another process's, once it is shown; null after 30 s.
HWND WaitForShown(const char* className, HWND owner)
{
    const double start = Seconds();
    while (Seconds() - start < 30) {
        // Other windows of the class may come first (another program's
        // dialogs): each is looked at.
        for (HWND window = FindWindowExA(nullptr, nullptr, className, nullptr); window;
             window = FindWindowExA(nullptr, window, className, nullptr)) {
            if (IsWindowVisible(window) && (!owner || GetWindow(window, GW_OWNER) == owner))
                return window;
        }
        Sleep(10);
    }
    return nullptr;
}

// The running program's File Open, answered as a user answers it: the
// path in the dialog's file name box, then OK; returns once the text is in
// the editor, and closes the program after the bench script has read its
// peak.
int OpenThroughDialog(const char* className, const char* path)
{
    HWND window = WaitForShown(className, nullptr);
    if (!window)
        return 1;
    PostMessageA(window, WM_COMMAND, CMD_FILE_OPEN, 0);
    HWND dialog = WaitForShown("#32770", window);
    if (!dialog)
        return 1;
    // The name box: a combo box in the dialogs of today, an edit box in
    // the older ones. A dialog just shown may still be setting itself up:
    // the name and OK wait a little, and are given again until it goes.
    Sleep(500);
    for (int tries = 0; IsWindow(dialog) && tries < 60; ++tries) {
        HWND name = GetDlgItem(dialog, cmb13) ? GetDlgItem(dialog, cmb13) : GetDlgItem(dialog, edt1);
        SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path));
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        Sleep(500);
    }
    HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    const LRESULT size = static_cast<LRESULT>(GetFileSize(file, nullptr));
    CloseHandle(file);
    HWND editor = GetDlgItem(window, EDITOR_ID);
    const double start = Seconds();
    DWORD_PTR length = 0;
    while (Seconds() - start < 120
           && (!SendMessageTimeoutA(editor, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 1000, &length)
               || static_cast<LRESULT>(length) < size))
        Sleep(50);
    std::printf("loaded\n");
    std::fflush(stdout);
    Sleep(3000);
    PostMessageA(window, WM_CLOSE, 0, 0);
    return static_cast<LRESULT>(length) < size ? 1 : 0;
}

// Seconds from the start of the program to its first shown window of the
// class, which it is then asked to close.
double StartOnce(const char* program, const char* className)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    double start = Seconds();
    if (!CreateProcessA(program, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    HWND window = nullptr;
    // Each look is a request to the server the starting program needs
    // too: a look every millisecond, not as fast as the loop can ask.
    while (!window && Seconds() - start < 30) {
        window = FindWindowA(className, nullptr);
        if (window && !IsWindowVisible(window))
            window = nullptr;
        if (!window)
            Sleep(1);
    }
    double seconds = Seconds() - start;
    PostMessageA(window, WM_CLOSE, 0, 0);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return seconds;
}

// The programs' starts by turns, each turn beginning one program further
// on, so that the machine's drift during the series hits all alike. Each
// program comes as its label, its path and its window's class.
void Startup(int count, char** programs)
{
    const int each = 3;
    const size_t kinds = static_cast<size_t>(count / each);
    std::vector<std::vector<double>> times(kinds);
    for (int run = 0; run < 25; ++run) {
        for (size_t k = 0; k < kinds; ++k) {
            const size_t a = (static_cast<size_t>(run) + k) % kinds;
            double seconds = StartOnce(programs[a * each + 1], programs[a * each + 2]);
            if (seconds < 0)
                return;
            times[a].push_back(seconds);
            // What the closed program's end still costs the server is not
            // the next start's.
            Sleep(100);
        }
    }
    for (size_t k = 0; k < kinds; ++k)
        std::printf("startup %s %.4f\n", programs[k * each], Median(times[k]));
}

// Each call a save makes beside the replace floor's, on a 1 KB file, timed
// alone over many rounds: what it costs a save, whatever the file's size.
void SaveSteps()
{
    const std::string path = TempPath("bench-steps.txt"), side = path + ".side";
    WriteWhole(path, std::string(1024, 's'));
    const int rounds = 200;
    auto time = [&](const char* name, const std::function<void()>& step) {
        std::printf("save-step %s %.1f\n", name, Time(step, rounds) * 1e6);
    };
    auto opened = [&](DWORD access, DWORD sharing) {
        return CreateFileA(path.c_str(), access, sharing, nullptr, OPEN_EXISTING, 0, nullptr);
    };
    const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    time("attributes", [&] { GetFileAttributesA(path.c_str()); });
    time("open-to-ask+close", [&] { CloseHandle(opened(0, all)); });
    HANDLE file = opened(GENERIC_READ | GENERIC_WRITE | READ_CONTROL, 0);
    time("standard+basic-information", [&] {
        FILE_STANDARD_INFO standard;
        FILE_BASIC_INFO basic;
        GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard);
        GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic);
    });
    time("file-index", [&] {
        ULONGLONG index = 0;
        FileIndexOf(file, index);
    });
    // What the index cost with the volume's serial number, which the save
    // no longer asks for.
    time("information-with-volume-serial", [&] {
        BY_HANDLE_FILE_INFORMATION information;
        GetFileInformationByHandle(file, &information);
    });
    time("final-path", [&] {
        wchar_t final[2 * MAX_PATH];
        GetFinalPathNameByHandleW(file, final, 2 * MAX_PATH, 0);
    });
    time("long-path", [&] {
        wchar_t wide[MAX_PATH], longWide[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
        GetLongPathNameW(wide, longWide, MAX_PATH);
    });
    time("open-target+close", [&] { CloseHandle(opened(GENERIC_READ | GENERIC_WRITE | READ_CONTROL, 0)); });
    time("access-list", [&] {
        alignas(void*) char descriptor[512];
        DWORD needed = 0;
        GetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, descriptor, sizeof descriptor, &needed);
    });
    // The same through the call that asks the system twice (for the size,
    // then for the list), which the save no longer makes.
    time("access-list-asked-twice", [&] {
        PACL list = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        GetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &list, nullptr, &descriptor);
        LocalFree(descriptor);
    });
    time("giving-basic-information", [&] {
        FILE_BASIC_INFO basic = {};
        basic.FileAttributes = FILE_ATTRIBUTE_ARCHIVE;
        SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
    });
    time("streams", [&] {
        wchar_t wide[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
        WIN32_FIND_STREAM_DATA stream;
        HANDLE search = FindFirstStreamW(wide, FindStreamInfoStandard, &stream, 0);
        if (search != INVALID_HANDLE_VALUE)
            FindClose(search);
    });
    time("cut-probe", [&] {
        LARGE_INTEGER last;
        last.QuadPart = 1023;
        char byte = 0;
        DWORD done = 0;
        SetFilePointerEx(file, last, nullptr, FILE_BEGIN);
        ReadFile(file, &byte, 1, &done, nullptr);
        SetFilePointerEx(file, last, nullptr, FILE_BEGIN);
        SetEndOfFile(file);
        WriteFile(file, &byte, 1, &done, nullptr);
    });
    time("leftover-search", [&] {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((path + ".~scrivet-save-*.tmp").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE)
            FindClose(search);
    });
    // The whole of it: the fixed part of a save is the difference.
    const std::string bytes(1024, 'n'), floorPath = path + ".floor";
    time("stamp-after-save", [&] { KnowFileAt(path, bytes); });
    CloseHandle(file);
    WriteWhole(floorPath, bytes);
    // Each as after the program's own last save: the file known as it is.
    std::printf("save-step whole-save %.1f\n",
                Time([&] { SaveSafelyAt(nullptr, path, bytes.data(), static_cast<DWORD>(bytes.size())); },
                     rounds, [&] { KnowFileAt(path, bytes); })
                    * 1e6);
    time("whole-replace-floor", [&] { FloorReplace(floorPath, bytes.data(), static_cast<DWORD>(bytes.size())); });
    for (const std::string& made : {path, side, floorPath})
        DeleteFileA(made.c_str());
}

// One save of a 1 KB file, the stamp after it and the replace floor, each
// part begun by the creation of a named event of its own, which the Wine
// server's trace shows, so that the bench script counts the requests each
// makes. The parts run a few times first, so that what the first save
// loads is not counted.
void Mark(const char* part)
{
    // Left open: its closing would be the next part's request.
    CreateEventA(nullptr, FALSE, FALSE, (std::string("scrivet-requests-") + part).c_str());
}

void SaveRequests()
{
    std::printf("requests-thread %04lx\n", GetCurrentThreadId());
    const std::string path = TempPath("bench-requests.txt"), floorPath = path + ".floor";
    const std::string bytes(1024, 'n');
    WriteWhole(path, bytes);
    WriteWhole(floorPath, bytes);
    const DWORD length = static_cast<DWORD>(bytes.size());
    for (int i = 0; i < 3; ++i) {
        SaveSafelyAt(nullptr, path, bytes.data(), length);
        KnowFileAt(path, bytes);
        FloorReplace(floorPath, bytes.data(), length);
        FloorReplaceThroughHandle(floorPath, bytes.data(), length);
    }
    Mark("save");
    SaveSafelyAt(nullptr, path, bytes.data(), length);
    Mark("stamp");
    KnowFileAt(path, bytes);
    Mark("floor");
    FloorReplace(floorPath, bytes.data(), length);
    Mark("handlefloor");
    FloorReplaceThroughHandle(floorPath, bytes.data(), length);
    Mark("end");
    // The whole save of the same text from the editor, and its floor.
    HWND window = CreateEditorWindow();
    HWND editor = GetDlgItem(window, EDITOR_ID);
    PutEditorText(window, bytes);
    lstrcpyA(DocumentPath, path.c_str());
    for (int i = 0; i < 3; ++i) {
        KnowFileAt(path, bytes);
        StoreDocument(window, EDITOR_ID);
        WholeSaveFloor(editor, floorPath);
    }
    KnowFileAt(path, bytes);
    Mark("store");
    StoreDocument(window, EDITOR_ID);
    Mark("wholefloor");
    WholeSaveFloor(editor, floorPath);
    Mark("end");
    DestroyWindow(window);
    DeleteFileA(path.c_str());
    DeleteFileA(floorPath.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "startup" && argc > 2 && (argc - 2) % 3 == 0) {
        Startup(argc - 2, argv + 2);
        return 0;
    }
    if (mode == "open-through-dialog" && argc == 4)
        return OpenThroughDialog(argv[2], argv[3]);
    if (mode == "write-document" && argc == 3) {
        WriteDocument(std::atoi(argv[2]));
        return 0;
    }
    if (mode == "save-calls") {
        SaveCalls();
        return 0;
    }
    if (mode == "save-steps") {
        SaveSteps();
        return 0;
    }
    if (mode == "save-requests") {
        SaveRequests();
        return 0;
    }
    HWND window = CreateEditorWindow();
    if (mode == "transfer")
        Transfer(window);
    else if (mode == "whole-save")
        WholeSave(window);
    else if (mode == "typing")
        Typing(window);
    else if (mode == "open-order" && argc == 3)
        OpenOrder(window, std::atoi(argv[2]));
    else if (mode == "load-options")
        LoadOptions(window);
    else if ((mode == "memory" || mode == "memory-save") && argc == 3)
        Memory(window, std::atoi(argv[2]), mode == "memory-save");
    else
        return 2;
    return 0;
}
