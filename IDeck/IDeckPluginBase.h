// ideck::IPluginBase: the plug-in's description, its program slots (presets), the bank
// chunk of all slots, and FXP program and FXB bank files.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "ICanvas/ICanvasEditorDelegate.h"
#include "IDeck/IDeckByteChunk.h"
#include "IDeck/IDeckConfig.h"
#include "IDeck/IDeckParameter.h"
#include "IDeck/IDeckProgramGate.h"
#include "IDeck/IDeckThreads.h"
#include "KIT/KIT_PtrList.h"
#include "KIT/KIT_String.h"

namespace ideck {

// One program slot.
struct IPreset
{
  static constexpr int kMaxNameLen = 256;  // bytes, including the NUL

  bool mInitialized = false;
  char mName[kMaxNameLen] = "empty";
  IByteChunk mChunk;  // exactly one state, as SerializeState wrote it

  // Copies at most 255 characters of name (null counts as "").
  void SetName(const char* name);
};

class IPluginBase : public icanvas::ICEditorDelegate
{
public:
  // Four-character codes of the file formats.
  static constexpr int32_t kFXMagic = FourCC("CcnK");
  static constexpr int32_t kFXPChunkMagic = FourCC("FPCh");
  static constexpr int32_t kFXPParamMagic = FourCC("FxCk");
  static constexpr int32_t kFXBChunkMagic = FourCC("FBCh");
  static constexpr int32_t kFXBParamMagic = FourCC("FxBk");
  // Header sizes: an FXP's payload starts at 60 (its parameters at 56), an FXB's at 160
  // (its program records at 156).
  static constexpr int kFXPHeaderSize = 60;
  static constexpr int kFXPParamsStart = 56;
  static constexpr int kFXBHeaderSize = 160;
  static constexpr int kFXBProgramsStart = 156;
  // Program names are written with at most this many characters (and a NUL).
  static constexpr int kFXNameLen = 27;
  // Program and bank files larger than this are refused without being read: far larger
  // than the largest valid bank (every slot with the longest name and its state).
  static constexpr int kMaxFileSize = 16 << 20;

  // nParams default parameters and nPresets uninitialised slots named "empty". The
  // description fields are filled by the API base.
  IPluginBase(int nParams, int nPresets);
  // Deletes every slot.
  ~IPluginBase() override;

  // ---- description
  const char* GetPluginName() const { return mPluginName.Get(); }
  const char* GetProductName() const { return mProductName.Get(); }
  const char* GetMfrName() const { return mMfrName.Get(); }
  int32_t GetUniqueID() const { return mUniqueID; }
  int32_t GetMfrID() const { return mMfrID; }
  // The version, or its decimal form major * 10000 + minor * 100 + patch.
  int GetPluginVersion(bool decimal) const;
  int GetHostVersion(bool decimal) const;
  // "v%d.%d.%d" of major, minor and patch.
  void GetPluginVersionStr(KIT_String& str) const;
  void GetHostVersionStr(KIT_String& str) const;
  int GetHost() const { return mHost; }
  int GetAPI() const { return mAPI; }
  const char* GetAPIStr() const;
  const char* GetArchStr() const;
  void GetBuildInfoStr(KIT_String& str, const char* date, const char* time) const;
  bool DoesStateChunks() const { return mStateChunks; }
  bool HasUI() const { return mHasUI; }
  bool GetHostResizeEnabled() const { return mHostResize; }
  const char* GetBundleID() const { return mBundleID.Get(); }
  const char* GetAppGroupID() const { return mAppGroupID.Get(); }

  // ---- parameter helpers
  // InitDouble on parameters first .. last, each named by nameFormat applied to a counter
  // that starts at countStart.
  void InitParamRange(int first, int last, int countStart, const char* nameFormat, double defaultVal, double minVal,
                      double maxVal, double step, const char* label = "", int flags = 0, const char* group = "",
                      const IParam::Shape& shape = IParam::ShapeLinear(), IParam::EParamUnit unit = IParam::kUnitCustom,
                      IParam::DisplayFunc displayFunc = nullptr);
  // Parameter startParam + (i - cloneStart) becomes a copy of parameter i and takes its value.
  void CloneParamRange(int cloneStart, int cloneEnd, int startParam, const char* searchStr = "",
                       const char* replaceStr = "", const char* newGroup = "");
  void CopyParamValues(int startSrc, int startDest, int count);
  void CopyParamValues(const char* inGroup, const char* outGroup);
  void ForParamInRange(int first, int last, const std::function<void(int idx, IParam& param)>& func);
  void ForParamInGroup(const char* group, const std::function<void(int idx, IParam& param)>& func);
  void DefaultParamValues();
  void DefaultParamValues(int first, int last);
  void DefaultParamValues(const char* group);
  void RandomiseParamValues();
  void RandomiseParamValues(int first, int last);
  void RandomiseParamValues(const char* group);
  void PrintParamValues();

  // ---- the programs' gate
  // The programs (the slots, which one is current, and the live state as a whole) for a
  // scope of the calling thread's: `const auto held = HoldPrograms();`. Whatever reads or
  // writes more than one parameter at once (a save, a copy, a paste, a step tool) or a slot
  // runs while it is held: the state's readers and writers below, and GetPreset, check
  // that it is once processing runs on a thread of its own (the check build stops a caller
  // that does not hold it; before, no program change can come between). A program change of
  // processing's never lands inside such a scope: it is left to the main thread's next
  // tick. Held again by the thread that has it, it stays held until the outermost scope
  // ends. A single parameter's change needs no gate. The main thread's (processing only
  // tries the gate, in SwitchPreset).
  ProgramGate::Held HoldPrograms() const { return ProgramGate::Held(mProgramGate); }
  bool ProgramsHeldHere() const { return mProgramGate.HeldHere(); }
  // What the checks ask: the calling thread holds the programs, or no processing of
  // another thread's can change the program (none has run yet, or the caller is it).
  bool MayTouchPrograms() const { return ProgramsHeldHere() || !mThreads.MustPostToProcessing(); }

  // ---- state (programs held)
  // Every parameter's plain value as a double, in index order.
  bool SerializeParams(IByteChunk& chunk) const;
  // Reads what SerializeParams wrote, then OnParamReset(kPresetRecall) in every case.
  // Returns the position after the values, or -1.
  int UnserializeParams(const IByteChunk& chunk, int startPos);

  virtual void InformHostOfParameterDetailsChange();
  // Appends the plug-in's whole state; the default is SerializeParams.
  virtual bool SerializeState(IByteChunk& chunk) const;
  // Applies a state from startPos; returns the position after it, or a negative value
  // when it is incomplete. The default is UnserializeParams.
  virtual int UnserializeState(const IByteChunk& chunk, int startPos);
  // UnserializeState with the maker-format flag set while it runs.
  virtual int unserializeTinderholmState(const IByteChunk& chunk, int startPos);
  virtual bool SerializeVST3CtrlrState(IByteChunk& chunk) const;
  virtual int UnserializeVST3CtrlrState(const IByteChunk& chunk, int startPos);
  virtual void InformHostOfPresetChange();
  // After the programs changed (a slot made current, programs loaded or put back, the
  // current program renamed), on the main thread, once every control of the open editor
  // has been marked dirty. Nothing by default.
  virtual void OnPresetsModified();
  // Appends the bank chunk: for every slot its name (string), its initialised flag (one
  // byte) and, when initialised, its state.
  virtual bool SerializePresets(IByteChunk& chunk) const;
  // The state that applying chunk's state from startPos and capturing it again gives,
  // appended to out, without the live state having to hold it. Returns the position after
  // the state in chunk, or a negative value where UnserializeState refuses it. The default
  // applies and captures it, so the live state holds it afterwards.
  virtual int CaptureChunkState(const IByteChunk& chunk, int startPos, IByteChunk& out);
  // Reads a bank chunk into the slots, each initialised slot's state as applying and
  // capturing it would leave it (CaptureChunkState); then restores the slot that was current. Returns the position
  // after the bank, or -1 when the bank is incomplete or damaged, in which case the
  // slots, the current index and the live state are left as they were.
  virtual int UnserializePresets(const IByteChunk& chunk, int startPos);
  // UnserializePresets of a bank that fills chunk from startPos to its end, as a bank file's
  // payload does: a bank that ends anywhere else was misread and is refused the same way.
  int UnserializeWholeBank(const IByteChunk& chunk, int startPos);

  // ---- programs
  int NPresets() const { return mPresets.GetSize(); }
  int GetCurrentPresetIdx() const { return mCurrentPresetIdx; }
  // The slot at idx (null outside the slots). Programs held.
  const IPreset* GetPreset(int idx) const { return Slot(idx); }
  // Makes slot idx current: an uninitialised slot takes the current state under the name
  // "user preset N"; an initialised one is applied. False for an index outside the slots
  // or a state that does not apply (the live state is then put back). Called from any
  // thread other than the one that made the plug-in, it only notes the index; the next
  // timer tick applies it on the main thread.
  bool RestorePreset(int idx);
  // A program change the plug-in receives while it plays (a MIDI program change): the live
  // state is stored into the current slot, as ModifyCurrentPreset stores it, and then slot
  // idx is made current as RestorePreset makes it, so the edits of the program left stay
  // in it. Processing (any thread other than the one that made the plug-in) applies it at
  // once, in the block it arrives in, waiting for nothing and allocating nothing; only
  // when the main thread has the programs at that moment (ProgramGate), when slot idx is
  // not initialised (which changes no sound), or when the state outgrows the room made
  // for it beforehand, both steps are left to the main thread's next tick. The editor
  // learns of it on the main thread. False for an index outside the slots.
  bool SwitchPreset(int idx);
  // RestorePreset of the first slot with exactly this name.
  bool RestorePreset(const char* name);
  // The slot's name, or "" outside the slots.
  const char* GetPresetName(int idx) const;
  // Captures the current state into the current slot, and names it when name is not
  // empty (the programs are then modified, as after a program change). The initialised
  // flag is left as it is.
  void ModifyCurrentPreset(const char* name = nullptr);
  // A name typed for program idx (the editor's name field): while idx is current, as
  // ModifyCurrentPreset(name); when another program has been made current since the typing
  // began (a MIDI program change), slot idx takes the name alone, its state having been
  // stored when it was left. The name never lands in a program it was not typed for. False
  // when idx is no set slot.
  bool NamePresetTypedFor(int idx, const char* name);

  void MakeDefaultPreset(const char* name = nullptr, int count = 1);
  // The first uninitialised slot from a plain value for every parameter (doubles).
  void MakePreset(const char* name, ...);
  // The first uninitialised slot from the current values with count (int idx, double
  // value) pairs applied.
  void MakePresetFromNamedParams(const char* name, int count, ...);
  // The first uninitialised slot from a chunk holding exactly one state.
  bool MakePresetFromChunk(const char* name, const IByteChunk& chunk);
  // As MakePresetFromChunk, from Base64 text that decodes to size bytes.
  bool MakePresetFromBlob(const char* name, const char* blob, int size);
  void EnsureDefaultPreset();
  void PruneUninitializedPresets();
  void DumpMakePresetSrc(const char* name = "name") const;
  void DumpMakePresetFromNamedParamsSrc(const char* name = "name", int count = -1) const;
  void DumpPresetBlob(const char* name = "name") const;

  // ---- files
  // A program or bank file in the form the state-chunks flag selects. Saving writes a
  // temporary file beside the target and renames it over the target once the write and
  // the close have succeeded; a failed save returns false and leaves an old file whole.
  // A bank save that succeeded notes the bank as saved (NoteBankUnchanged).
  bool SavePresetAsFXP(const char* path) const;
  bool SaveBankAsFXB(const char* path);
  // Loading reads the whole file; a file that is malformed, of another plug-in or
  // incomplete returns false and leaves the slots, the current index and the live state
  // as they were. A bank that loads is noted as loaded (NoteBankUnchanged).
  bool LoadPresetFromFXP(const char* path);
  bool LoadBankFromFXB(const char* path);
  // Why the last load from a file failed, as a user reads it ("it is empty", "it is a
  // folder", "it is damaged or cut short"...); "" after a load that succeeded.
  const std::string& LastLoadError() const { return mLoadError; }
  // The same from and into memory.
  bool MakeFXP(IByteChunk& out) const;
  bool MakeFXB(IByteChunk& out) const;
  bool LoadPresetFromFXPData(const void* data, int size);
  bool LoadBankFromFXBData(const void* data, int size);

  // ---- the bank as last loaded or saved
  // The bank file that a bank save would write now: the live state stands as the current
  // program's, as ModifyCurrentPreset stores it before a save. The slots are left as they
  // are.
  bool MakeFXBOfLiveState(IByteChunk& out);
  // Notes the bank as it is now as the one last loaded or saved. Bank loads and saves note
  // it themselves; a plug-in notes the bank it starts with when no bank file gave it.
  void NoteBankUnchanged();
  // Whether the bank a save would write now differs from the one noted last, in any
  // program's state or name; which program is current does not count. False while none
  // has been noted.
  bool BankChangedSinceNoted();
  // What a host's quit asks the plug-in: whether its bank holds changes that a bank save
  // would keep, and, when the user wants them kept, to save the bank the way its own Save
  // Bank command does (its file chooser and its error box); true when the bank was
  // written. The defaults have no changes and save nothing. Main thread.
  virtual bool HasUnsavedBankChanges() { return false; }
  virtual bool SaveBankInteractively() { return false; }

protected:
  // Main thread: applies a program change noted on another thread (by RestorePreset, or by
  // SwitchPreset when it could not take effect at once), shows the editor one that
  // processing applied, and makes the room SwitchPreset stores into when it is short.
  void ApplyDeferredPresetChange();
  // Called on the thread that left work for the main thread's next tick (a program change
  // noted by RestorePreset, say); it may be the audio thread.
  virtual void OnMainWorkQueued() {}
  // After a program change of SwitchPreset's took effect, on the thread that made it:
  // processing's when it took effect at once, in the block it arrived in; the main thread's
  // when it was made there. The programs are held. Nothing by default.
  virtual void OnPresetSwitched() {}

  // The live state into a fresh chunk, and back (for undoing a failed load).
  bool BackupState(IByteChunk& backup) const;
  void RevertState(const IByteChunk& backup);

  // Whether the caller runs on the thread that made the plug-in (the main thread).
  bool OnMainThread() const { return mThreads.OnMainThread(); }

  // Where work crosses threads (see IDeckThreads.h).
  ThreadRoutes mThreads;

  bool mUnserializing = false;  // set while unserializeTinderholmState runs
  // Written with the programs held; processing changes it with a program change.
  std::atomic<int> mCurrentPresetIdx{0};
  bool mStateChunks = false;
  KIT_String mPluginName;
  KIT_String mProductName;
  KIT_String mMfrName;
  int32_t mUniqueID = 0;
  int32_t mMfrID = 0;
  int32_t mVersion = 0;
  int32_t mHostVersion = 0;
  int mHost = -1;
  int mAPI = 0;
  KIT_String mBundleID;
  KIT_String mAppGroupID;
  bool mHasUI = false;
  bool mHostResize = false;
  KIT_PtrList<IPreset> mPresets;

private:
  class SlotBackup;

  // The slot at idx, or null; the calling thread must hold the programs.
  IPreset* Slot(int idx) const;

  // The slot that the loaders fill: the first uninitialised one (or null).
  IPreset* FirstUninitializedPreset() const;
  // Turns an outside chunk into a slot state: applies it (it must be consumed whole),
  // captures the result, and puts the live state back.
  bool CaptureChunkAsState(const IByteChunk& in, IByteChunk& out);
  // Captures the live state into a slot (replacing its chunk only on success).
  bool CapturePreset(IPreset* preset) const;
  bool DoRestorePreset(int idx);
  // SwitchPreset's work on processing's side: false, with nothing changed, when it must be
  // left to the main thread.
  bool SwitchPresetAtOnce(int idx);
  // Notes a program change for the main thread's next tick; store asks for the live state
  // to be stored into the current slot first. A change still waiting is overtaken, but
  // a store it asked for is kept (the live state is still the current slot's).
  void DeferPresetChange(int idx, bool store);
  // Makes room in mSwitchStore for the live state, once processing found it short (and at
  // the first program change on the main thread). Main thread, programs held.
  void PrepareSwitchStore();
  // Every program change ends here: the open editor redraws all its controls (the program
  // number and name are no parameter's), then OnPresetsModified.
  void PresetsModified();
  // Captures a loaded program into the current slot (initialised, named when name is not
  // empty) and applies it; on failure the slot is put back as it was.
  bool StoreLoadedProgram(const char* name);
  // The seven fields that open a program or bank file and each program record of a bank:
  // the file magic, the byte size (0 where none is written), the format's magic and version,
  // the plug-in's id and version, and the number of parameters or programs.
  void PutFXHeader(IByteChunk& out, int32_t byteSize, int32_t formatMagic, int32_t formatVersion, int32_t count) const;
  // A file image from memory into a chunk: false when its size is out of bounds.
  static bool CopyFileImage(const void* data, int size, IByteChunk& file);
  // Loads a file image held once in file; the chunk forms cut it behind their payload.
  bool LoadPresetFromFXPChunk(IByteChunk& file);
  bool LoadBankFromFXBChunk(IByteChunk& file);
  // Loads a program (bank false) or bank file, keeping why it failed.
  bool LoadFile(const char* path, bool bank);

  std::string mLoadError;
  // The bank file of the bank last loaded or saved, its current-program field cleared;
  // empty while none has been noted.
  IByteChunk mNotedBank;
  // Reads a file image's format magic and version: false when the size is out of bounds
  // or the file is not one of this plug-in's.
  bool ReadFXHeader(const IByteChunk& file, int32_t& formatMagic, int32_t& formatVersion) const;
  bool ApplyFXPChunk(IByteChunk& file);
  bool ApplyFXBChunk(IByteChunk& file);
  bool ApplyFXPParams(const IByteChunk& file);
  bool ApplyFXBParams(const IByteChunk& file);
  int DoUnserializePresets(const IByteChunk& chunk, int startPos);
  // Reads a bank chunk with the backup that undoes a failed read; with toTheEnd, a bank that
  // does not end at the chunk's end fails.
  int ApplyBankChunk(const IByteChunk& chunk, int startPos, bool toTheEnd);

  // A program change for the main thread: the slot index, with kPendingStore set when the
  // live state is to be stored first; -1 for none.
  static constexpr int kPendingStore = 1 << 30;
  std::atomic<int> mPendingPreset{-1};
  // Processing applied a program change: the main thread shows it.
  std::atomic<bool> mPresetShownPending{false};
  // Where processing's SwitchPreset captures the live state, with room made beforehand on
  // the main thread (fixed: it never grows on processing's side), and whether that room is
  // short. Programs held.
  IByteChunk mSwitchStore;
  std::atomic<bool> mSwitchStoreShort{true};
  mutable ProgramGate mProgramGate;
};

}  // namespace ideck
