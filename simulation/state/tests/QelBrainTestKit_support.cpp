// Test brains, their scripted logic and the frame dump.
#include "simulation/state/tests/QelBrainTestKit.h"

#include <sstream>

#include "simulation/kernel/QelCombineHash.h"
#include "simulation/kernel/QelSingleton.h"
#include "simulation/state/QelByteStream.h"
#include "simulation/state/QelLogicRegistration.h"

namespace brain_test {

// Gives every brain kind one record class and one shared logic, and turns a frame into text so
// that two runs can be compared exactly. Spawn builds a record with its const data and files it in
// the current frame. Updates pass through TestLogic::DoUpdate, which logs the brain before the
// base logic runs its state; ScriptedIdle then changes the record from frame data and ids. The
// brain classes have to be installed before a record is generated. The log, the scripted flag and
// the state objects are shared by the whole process.
void TestBrain::ReadDynamicFromStream(QelReadStream&) { throw std::logic_error("not implemented"); }

void TestBrain::WriteDynamicToStream(QelWriteStream& w) const {
    w.WriteInt(m_DynamicStruct.m_Counter);
    // The flag keeps a null list apart from an empty one: null writes false and no size, empty
    // writes true and size 0. DumpFrame prints these bytes, so the difference shows there too.
    w.WriteBool(m_DynamicStruct.m_Values.has_value());
    if (m_DynamicStruct.m_Values) {
        w.WriteInt(static_cast<int32_t>(m_DynamicStruct.m_Values->size()));
        for (int32_t v : *m_DynamicStruct.m_Values) w.WriteInt(v);
    }
    m_DynamicStruct.m_Ref.WriteToStream(w);
}

int32_t TestBrain::HashDynamic(int32_t hash) const {
    hash = QelCombineHash::CombineHashInt(hash, m_DynamicStruct.m_Counter);
    if (m_DynamicStruct.m_Values) {
        for (int32_t v : *m_DynamicStruct.m_Values) hash = QelCombineHash::CombineHashInt(hash, v);
    }
    return m_DynamicStruct.m_Ref.CombineHash(hash);
}

std::vector<std::pair<eQelAIType, int64_t>>& UpdateLog() {
    // One log for the whole process, and nothing here empties it; a test that compares it has to
    // clear it first.
    static std::vector<std::pair<eQelAIType, int64_t>> log;
    return log;
}

void TestLogic::ConstructFSM(QelPureLogicAIStateMachine& machine) {
    TryAddState(machine, eQelAIState::Init, &QelSingleton<QelStateLogic_Init>::Instance());
    TryAddState(machine, eQelAIState::Idle, &QelSingleton<ScriptedIdle>::Instance());
    TryAddState(machine, eQelAIState::Run, &QelSingleton<PlainRun>::Instance());
    TryAddState(machine, eQelAIState::Atk, &QelSingleton<PlainAtk>::Instance());
    TryAddState(machine, eQelAIState::Stun, &QelSingleton<PlainStun>::Instance());
    // Die and Disappear get the same object on purpose of sharing: a change from one to the other
    // does not restart the state. A state not added here, such as Shoot, makes ChangeState throw.
    TryAddState(machine, eQelAIState::Die, &QelSingleton<QelStateLogic_Destroy>::Instance());
    TryAddState(machine, eQelAIState::Disappear, &QelSingleton<QelStateLogic_Destroy>::Instance());
}

void TestLogic::PickupATask(QelBrainData&, QelTaskStruct& task) { QelAITaskFactory::FillTask(task, m_Pickup, 100); }

void TestLogic::DoUpdate(QelBrainData& brain) {
    UpdateLog().emplace_back(brain.TypeAI(), brain.BrainId());
    QelBrainLogic::DoUpdate(brain);
}

void ScriptedIdle::UpdateState(QelBrainData& brain) {
    QelAIPureLogicState::UpdateState(brain);
    if (!s_Scripted) return;
    auto& self = static_cast<TestBrain&>(brain);
    QelContext& context = *brain.Context();
    QelFrameData& frame = context.CurrentFrame();
    const int32_t f = frame.FrameCount();
    const int64_t id = brain.BrainId();
    // Depends only on frame and id, so a re-run frame adds the same amount: frame 10 and id 3 give
    // 73 % 13 = 8.
    self.m_DynamicStruct.m_Counter += static_cast<int32_t>((f * 7 + id) % 13);
    if (self.m_DynamicStruct.m_Values) self.m_DynamicStruct.m_Values->push_back(f ^ static_cast<int32_t>(id));
    // The id shifts the rhythm between units: id 2 spawns on frames 3, 8 and 13, id 3 on frames 2,
    // 7 and 12.
    if (brain.TypeAI() == eQelAIType::Unit && (f + id) % 5 == 0) {
        QelBrainData* skill = Spawn(context, eQelAIType::Skill, frame.GetBrainIdSuggestion(eQelAIType::Skill));
        // The two brains refer to each other; the unit keeps only its newest skill, as each spawn
        // overwrites the reference.
        static_cast<TestBrain*>(skill)->m_DynamicStruct.m_Ref.Set(&brain);
        self.m_DynamicStruct.m_Ref.Set(skill);
    }
    if (brain.TypeAI() == eQelAIType::Skill && brain.m_StaticStruct.m_StateStruct.m_StateTimeFrameCount >= 3) {
        // This only raises the end flag and leaves a task. Die is entered on the skill's next
        // update and deletes it on the one after, since Spawn was given no steps.
        QelBrainLogicExtension::EndTaskAndPushNew(brain, eQelAIState::Die, QelAITaskPriority::Die);
    }
    // The level reports the whole frame's hash every frame (re-run frames report again).
    if (brain.TypeAI() == eQelAIType::Level) {
        // The hash is taken after the level's own counter and list have changed but before the
        // reference below is read, so moving this call changes the reported values.
        context.RaiseEvent(brain, QelDelegateCenter::Event::Hash, f, frame.Hash(), 0);
    }
    // A reference that may have gone: read it, so a stale one is exercised every frame.
    if (QelBrainData* other = self.m_DynamicStruct.m_Ref.Get(&context)) {
        self.m_DynamicStruct.m_Counter += static_cast<int32_t>(other->BrainId() % 3);
    }
}

namespace {
QelBrainLogic* ResolveTestLogic(const QelBrainData&) { return &QelSingleton<TestLogic>::Instance(); }
}  // namespace

// The fixture of the brain logic tests runs this twice per test, once as a member and once in
// SetUp, so it has to stay repeatable.
void InstallTestBrains() {
    for (int k = 0; k < kQelAITypeCount; ++k) QelContext::RegisterBrainRecordClass<TestBrain>(static_cast<eQelAIType>(k));
    QelBrainLogicRegistry::SetResolver(&ResolveTestLogic);
    // The test brains stand in for the rules, the skills and the bot alike.
    for (eQelLogicPart part : {eQelLogicPart::Rules, eQelLogicPart::Skills, eQelLogicPart::BotStates}) {
        QelLogicRegistration::Mark(part);
    }
}

QelBrainData* Spawn(QelContext& context, eQelAIType kind, int64_t id, const std::string& stepConfig) {
    std::unique_ptr<QelBrainData> record = context.GenerateBrainData(kind, true);
    auto constData = std::make_shared<QelBrainConstData>();
    constData->m_Context = &context;
    constData->m_SpawnStruct.m_BrainId = id;
    constData->m_SpawnStruct.m_TypeAI = kind;
    constData->m_SpawnStruct.m_StepConfigFileName = stepConfig;
    record->SetConstData(constData);
    // Taken before the move below, which leaves record empty. The pointer is good only while the
    // frame keeps the brain.
    QelBrainData* raw = record.get();
    QelFrameData& frame = context.CurrentFrame();
    // The slot is known only once AddBrain returns, so the const data is completed after it was
    // attached to the record.
    constData->m_InputStruct.m_ArrayIndex = frame.AddBrain(std::move(record));
    constData->m_InputStruct.m_TimeCreated = frame.Time();
    return raw;
}

std::string DumpFrame(const QelFrameData& frame, bool constIdentity) {
    std::ostringstream out;
    out << "frame " << frame.FrameCount() << "\n";
    for (int k = 0; k < kQelAITypeCount; ++k) {
        auto kind = static_cast<eQelAIType>(k);
        out << "kind " << k << " counter " << frame.GetBrainList(kind)->m_Index << "\n index";
        for (auto [id, slot] : *frame.GetIndexList(kind)) out << " " << id << "@" << slot;
        out << "\n add";
        for (auto [id, slot] : *frame.GetAddList(kind)) out << " " << id << "@" << slot;
        out << "\n del";
        for (int64_t id : *frame.GetDelList(kind)) out << " " << id;
        out << "\n";
        const auto& slots = frame.GetBrainList(kind)->m_List;
        for (std::size_t s = 0; s < slots.size(); ++s) {
            const QelBrainData* b = slots[s].get();
            out << " slot " << s << ": ";
            // An empty slot is printed too, so brains sitting in different slots give different
            // dumps.
            if (b == nullptr) {
                out << "-\n";
                continue;
            }
            const QelStaticStruct& st = b->m_StaticStruct;
            // Without constIdentity a null pointer is printed for every record, so frames whose
            // const data lives at other addresses can still compare equal.
            out << "id " << b->BrainId() << " const " << (constIdentity ? static_cast<const void*>(b->m_ConstData.get()) : nullptr) << " state "
                << int(st.m_InfoStruct.m_StateName) << "/" << int(st.m_InfoStruct.m_PreviousState) << "/"
                << st.m_InfoStruct.m_EndTaskFlag << "/" << int(st.m_InfoStruct.m_Priority) << " wait "
                << int(st.m_WaitingTaskStruct.m_TaskName) << "/" << int(st.m_WaitingTaskStruct.m_Priority) << " step "
                << int(st.m_StateStruct.m_AIStepIndex) << "/" << st.m_StateStruct.m_AIStepTimerFrameCount << "/"
                << st.m_StateStruct.m_AIStepTimeScale.i() << "/" << st.m_StateStruct.m_StateTimeFrameCount << " dyn";
            QelByteWriteStream w;
            b->WriteDynamicToStream(w);
            // The cast prints a number; a uint8_t sent to the stream would come out as a
            // character.
            for (uint8_t byte : w.Result()) out << " " << int(byte);
            out << "\n";
        }
    }
    return out.str();
}

}  // namespace brain_test
