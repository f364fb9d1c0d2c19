// Reads the accessibility tree of a window the way a Windows screen reader
// does, through UI Automation, and prints one line per element:
//   depth|name|control type id|value|toggle state
// (value and toggle state empty where the element has none). Used under wine
// to see what Narrator or NVDA would find in the standalone program.
//   janglebolt-uia-dump.exe "WINDOW TITLE"
// Exits 0 after the whole tree, 5 when a step into the tree gets no answer
// within five seconds (after printing what it had read).
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <cstdio>
#include <string>

// Wine 8 implements UI Automation's node functions but not its COM client
// object (CUIAutomation), and mingw-w64 10 declares neither, so the node API
// is declared here as uiautomationcoreapi.h has it and loaded at run time.
using HUIANODE = void*;
using PROPERTYID = int;

struct UiaCondition
{
    int conditionType; // ConditionType_True = 0
};

struct UiaCacheRequest
{
    UiaCondition* viewCondition;
    int scope; // TreeScope_Element = 1
    PROPERTYID* properties;
    int propertyCount;
    int* patterns;
    int patternCount;
    int elementMode; // AutomationElementMode_Full = 1
};

using NodeFromHandle = HRESULT (WINAPI*) (HWND, HUIANODE*);
using GetPropertyValue = HRESULT (WINAPI*) (HUIANODE, PROPERTYID, VARIANT*);
using Navigate = HRESULT (WINAPI*) (HUIANODE, int, UiaCondition*, UiaCacheRequest*, SAFEARRAY**, BSTR*);
using NodeFromVariant = HRESULT (WINAPI*) (VARIANT*, HUIANODE*);
using NodeRelease = BOOL (WINAPI*) (HUIANODE);

namespace
{
constexpr PROPERTYID nameProperty = 30005;        // UIA_NamePropertyId
constexpr PROPERTYID controlTypeProperty = 30003; // UIA_ControlTypePropertyId
constexpr PROPERTYID valueProperty = 30045;       // UIA_ValueValuePropertyId
constexpr PROPERTYID toggleStateProperty = 30086; // UIA_ToggleToggleStatePropertyId
constexpr int navigateNextSibling = 1;
constexpr int navigateFirstChild = 3;

struct NodeApi
{
    NodeFromHandle fromHandle = nullptr;
    GetPropertyValue property = nullptr;
    Navigate navigate = nullptr;
    NodeFromVariant fromVariant = nullptr;
    NodeRelease release = nullptr;
};

NodeApi api;
volatile LONG nodesRead = 0;

std::string utf8 (const wchar_t* text, int length = -1)
{
    if (text == nullptr || length == 0)
        return {};
    const int bytes = WideCharToMultiByte (CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string result ((size_t) bytes, '\0');
    WideCharToMultiByte (CP_UTF8, 0, text, length, result.data(), bytes, nullptr, nullptr);
    if (length < 0 && ! result.empty())
        result.pop_back();
    return result;
}

std::string propertyText (HUIANODE node, PROPERTYID property)
{
    VARIANT value;
    VariantInit (&value);
    std::string text;
    if (SUCCEEDED (api.property (node, property, &value)))
    {
        if (value.vt == VT_BSTR)
            text = utf8 (value.bstrVal, (int) SysStringLen (value.bstrVal));
        else if (value.vt == VT_I4)
            text = std::to_string (value.lVal);
    }
    VariantClear (&value);
    return text;
}

// One step through the raw view: the node UiaNavigate returns, or null.
HUIANODE navigate (HUIANODE node, int direction)
{
    UiaCondition everything { 0 };
    UiaCacheRequest request { &everything, 1, nullptr, 0, nullptr, 0, 1 };
    SAFEARRAY* data = nullptr;
    BSTR structure = nullptr;
    HUIANODE found = nullptr;
    if (SUCCEEDED (api.navigate (node, direction, &everything, &request, &data, &structure)) && data != nullptr)
    {
        LONG indices[2] = { 0, 0 };
        VARIANT element;
        VariantInit (&element);
        if (SUCCEEDED (SafeArrayGetElement (data, indices, &element)))
            api.fromVariant (&element, &found);
        VariantClear (&element);
        SafeArrayDestroy (data);
    }
    SysFreeString (structure);
    return found;
}

void walk (HUIANODE node, int depth)
{
    InterlockedIncrement (&nodesRead);
    std::printf ("%d|%s|%s|%s|%s\n", depth, propertyText (node, nameProperty).c_str(),
                 propertyText (node, controlTypeProperty).c_str(), propertyText (node, valueProperty).c_str(),
                 propertyText (node, toggleStateProperty).c_str());
    std::fflush (stdout);
    if (depth > 12)
        return;

    for (HUIANODE child = navigate (node, navigateFirstChild); child != nullptr;)
    {
        walk (child, depth + 1);
        HUIANODE next = navigate (child, navigateNextSibling);
        api.release (child);
        child = next;
    }
}
} // namespace

int wmain (int argc, wchar_t** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: janglebolt-uia-dump WINDOW-TITLE\n");
        return 2;
    }

    HWND window = nullptr;
    for (int attempt = 0; attempt < 100 && window == nullptr; ++attempt)
    {
        window = FindWindowW (nullptr, argv[1]);
        if (window == nullptr)
            Sleep (100);
    }
    if (window == nullptr)
    {
        std::fprintf (stderr, "no window titled %s\n", utf8 (argv[1]).c_str());
        return 1;
    }

    HMODULE core = LoadLibraryW (L"uiautomationcore.dll");
    if (core == nullptr)
    {
        std::fprintf (stderr, "uiautomationcore.dll is missing\n");
        return 3;
    }
    api.fromHandle = reinterpret_cast<NodeFromHandle> (reinterpret_cast<void*> (GetProcAddress (core, "UiaNodeFromHandle")));
    api.property = reinterpret_cast<GetPropertyValue> (reinterpret_cast<void*> (GetProcAddress (core, "UiaGetPropertyValue")));
    api.navigate = reinterpret_cast<Navigate> (reinterpret_cast<void*> (GetProcAddress (core, "UiaNavigate")));
    api.fromVariant = reinterpret_cast<NodeFromVariant> (reinterpret_cast<void*> (GetProcAddress (core, "UiaHUiaNodeFromVariant")));
    api.release = reinterpret_cast<NodeRelease> (reinterpret_cast<void*> (GetProcAddress (core, "UiaNodeRelease")));
    if (api.fromHandle == nullptr || api.property == nullptr || api.navigate == nullptr || api.fromVariant == nullptr
        || api.release == nullptr)
    {
        std::fprintf (stderr, "uiautomationcore.dll lacks the node functions\n");
        return 3;
    }

    CoInitializeEx (nullptr, COINIT_MULTITHREADED);
    HUIANODE root = nullptr;
    const HRESULT result = api.fromHandle (window, &root);
    if (FAILED (result) || root == nullptr)
    {
        std::fprintf (stderr, "the window gives no UI Automation node (0x%08lx)\n", (unsigned long) result);
        return 4;
    }

    // Wine 8's cross-process navigation can wait forever for the program's
    // answer, so the walk runs on a thread of its own and is given up on
    // once it has been silent for five seconds.
    static HUIANODE walkRoot = root;
    const auto walker = [] (void*) -> DWORD
    {
        walk (walkRoot, 0);
        return 0;
    };
    HANDLE thread = CreateThread (nullptr, 0, walker, nullptr, 0, nullptr);
    for (;;)
    {
        const LONG before = nodesRead;
        if (WaitForSingleObject (thread, 5000) == WAIT_OBJECT_0)
            break;
        if (before == nodesRead)
        {
            std::fflush (stdout);
            std::fprintf (stderr, "UI Automation gave no answer for five seconds; the tree above is all it gave\n");
            std::fflush (stderr);
            ExitProcess (5);
        }
    }
    CloseHandle (thread);
    api.release (root);
    CoUninitialize();
    return 0;
}
