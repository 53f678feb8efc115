// The drawn text entry's editing under random keys (any text, malformed UTF-8 too, with any
// modifiers), clicks, drags, double clicks, the edit menu, the clipboard and re-openings over
// owners bound to an integer, a floating-point or no parameter. After every step the cursor
// and selection lie within the text, the text is UTF-8, and a commit hands over exactly the
// text shown.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ICanvas/Controls/ITextEntryControl.h"
#include "IDeck/IDeckParameter.h"
#include "KIT/KIT_Utf8.h"
#include "tests/common/recording_canvas.h"

namespace {

using namespace ideck::icanvas;

void Check(bool ok, int line)
{
  if (ok) return;
  fprintf(stderr, "check at line %d failed\n", line);
  abort();
}
#define CHECK(x) Check((x), __LINE__)

class Owner : public IControl
{
public:
  Owner() : IControl(IRECT(10, 10, 200, 40)) {}
  void Draw(ICanvas&) override {}
  void OnTextEntryCompletion(const char* str, int) override
  {
    committed = str;
    ++commits;
  }
  std::string committed;
  int commits = 0;
};

class Plug : public qmtest::NullPlug
{
public:
  Plug() : NullPlug(3)
  {
    GetParam(0)->InitInt("Steps", 4, -16, 16);
    GetParam(1)->InitDouble("Cutoff", 0.5, 0., 1., 0.001);
  }
};

// Units of the text in UTF-16, from its UTF-8 form; -1 when it is not UTF-8.
int Utf16Length(const std::string& s)
{
  int units = 0;
  for (size_t i = 0; i < s.size();)
  {
    char32_t cp;
    const int len = KIT_Utf8Decode((const unsigned char*)s.data() + i, s.size() - i, cp);
    if (!len) return -1;
    units += cp >= 0x10000 ? 2 : 1;
    i += (size_t)len;
  }
  return units;
}

class Reader
{
public:
  Reader(const uint8_t* d, size_t n) : mD(d), mN(n) {}
  bool More() const { return mI < mN; }
  uint8_t Byte() { return mI < mN ? mD[mI++] : 0; }
  float Coord(float lo, float span) { return lo + span * (float)Byte() / 255.f; }
  std::string Bytes(size_t most)
  {
    std::string s;
    for (size_t n = Byte() % (most + 1); n > 0 && More(); --n)
    {
      const char c = (char)Byte();
      if (c) s += c;
    }
    return s;
  }

private:
  const uint8_t* mD;
  size_t mN;
  size_t mI = 0;
};

const int kKeys[] = {8,  9,  13, 27,  32,  33,  34,  35,  36,  37,  38,   39,
                     40, 45, 46, 'A', 'C', 'V', 'X', 'Z', '0', '5', 0x60, 0x69};

void Open(ICanvas& g, Owner& owner, Reader& in)
{
  owner.SetParamIdx((int)(in.Byte() % 4) - 1);
  IText text = DEFAULT_TEXT;
  text.mAlign = in.Byte() % 3;
  text.mVAlign = in.Byte() % 3;
  const IRECT r(in.Coord(0, 100), in.Coord(0, 100), in.Coord(100, 200), in.Coord(100, 200));
  g.CreateTextEntry(owner, text, r, in.Bytes(24).c_str(), 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // A fresh context for every input, so that an input fails the same way alone.
  Plug plug;
  qmtest::RecordingCanvas g(plug);
  g.AttachTextEntryControl();
  auto* owner = static_cast<Owner*>(g.AttachControl(new Owner()));
  ITextEntryControl* te = g.GetTextEntryControl();
  Reader in(data, size);
  Open(g, *owner, in);
  while (in.More())
  {
    const uint8_t op = in.Byte();
    const IMouseMod mod(op & 0x10, op & 0x20, op & 0x40, op & 0x80);
    IMouseInfo at;
    at.x = in.Coord(-20, 240);
    at.y = in.Coord(-20, 240);
    at.ms = mod;
    switch (op % 9)
    {
      case 0:
      case 1:
      {
        const uint8_t k = in.Byte();
        const int vk = k < 200 ? kKeys[k % (sizeof(kKeys) / sizeof(kKeys[0]))] : k;
        ideck::IKeyPress key(in.Bytes(4).c_str(), vk, op & 0x10, op & 0x20, op & 0x40);
        const std::string before = te->GetStr();
        const bool editing = te->IsEditing();
        const int commits = owner->commits;
        g.OnKeyDown(at.x, at.y, key);
        if (editing && vk == 13 && !key.C && owner->commits > commits) CHECK(owner->committed == before);
        break;
      }
      case 2: g.OnMouseDown({at}); break;
      case 3: g.OnMouseDrag({at}); break;
      case 4: g.OnMouseUp({at}); break;
      case 5: g.OnMouseDblClick(at.x, at.y, mod); break;
      case 6: g.SetTextInClipboard(in.Bytes(16).c_str()); break;
      case 7:
      {
        IPopupMenu menu("", {"Cut", "Copy", "Paste"}, nullptr);
        menu.SetChosenItemIdx((int)(in.Byte() % 5) - 1);
        te->OnPopupMenuSelection(&menu, 0);
        break;
      }
      default:
        if (!te->IsEditing()) Open(g, *owner, in);
        te->Draw(g);
        te->Animate();
        break;
    }
    const std::string text = te->GetStr();
    const int len = Utf16Length(text);
    CHECK(len >= 0);
    if (te->IsEditing() && getenv("QM_FUZZ_TRACE"))
      fprintf(stderr, "op %d sel %d-%d cursor %d len %d '%s'\n", op % 9, te->SelectionStart(), te->SelectionEnd(),
              te->Cursor(), len, text.c_str());
    // An empty selection keeps no meaning (stb_textedit leaves its ends where they were).
    const bool selected = te->SelectionStart() != te->SelectionEnd();
    if (te->IsEditing())
      CHECK(te->Cursor() >= 0 && te->Cursor() <= len &&
            (!selected || (te->SelectionStart() >= 0 && te->SelectionEnd() <= len)));
    g.log.clear();
  }
  if (te->IsEditing()) te->DismissEdit();
  return 0;
}
