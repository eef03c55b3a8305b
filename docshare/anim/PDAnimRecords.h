// The stored records of the animation engine: timing, effect parameters and
// information, timeline, sequence and effect, the behaviour records of
// object types 131 to 139 and the typed value they share, with the field
// readers and writers that both object layouts use.
#pragma once

#include "docshare/common/pdcommon/PDDef.h"
#include "docshare/common/pdcommon/PDVariant.h"
#include "docshare/model/PDAnimGeometry.h"
#include "docshare/model/PDWbPageHeader.h"
#include "docshare/object/PDObject.h"

#include <cstdint>

class CPDArchive;
class PDBodyIn;

// No object id.
constexpr uint32_t PD_ANIM_NO_ID = 0xFFFFFFFF;
// A cached value not yet computed.
constexpr int32_t PD_ANIM_NOT_COMPUTED = -10;

// Object types of the engine, after its timeline (PD_OBJ_TIMELINE, which
// the object table knows too).
constexpr uint16_t PD_OBJ_SEQUENCE = 129;
constexpr uint16_t PD_OBJ_EFFECT = 130;
constexpr uint16_t PD_OBJ_BEHAVIOR = 131;
constexpr uint16_t PD_OBJ_MOTION = 132;
constexpr uint16_t PD_OBJ_COLOR = 133;
constexpr uint16_t PD_OBJ_SCALE = 134;
constexpr uint16_t PD_OBJ_ROTATION = 135;
constexpr uint16_t PD_OBJ_PROPERTY = 136;
constexpr uint16_t PD_OBJ_COMMAND = 137;
constexpr uint16_t PD_OBJ_FILTER = 138;
constexpr uint16_t PD_OBJ_SET = 139;
// String objects named by formulas and string values.
constexpr uint16_t PD_OBJ_STRING = 48;

// Behaviour kinds (Type of a behaviour record); each names one typed
// behaviour, whose object type is PD_OBJ_BEHAVIOR + kind.
constexpr uint8_t PD_BEHAVIOR_MOTION = 1;
constexpr uint8_t PD_BEHAVIOR_COLOR = 2;
constexpr uint8_t PD_BEHAVIOR_SCALE = 3;
constexpr uint8_t PD_BEHAVIOR_ROTATION = 4;
constexpr uint8_t PD_BEHAVIOR_PROPERTY = 5;
constexpr uint8_t PD_BEHAVIOR_COMMAND = 6;
constexpr uint8_t PD_BEHAVIOR_FILTER = 7;
constexpr uint8_t PD_BEHAVIOR_SET = 8;

inline bool PDIsBehaviorKind(uint8_t nType)
{
    return nType >= PD_BEHAVIOR_MOTION && nType <= PD_BEHAVIOR_SET;
}

// Repeat counts with a meaning of their own.
constexpr int32_t PD_REPEAT_UNTIL_NEXT_CLICK = -1;
constexpr int32_t PD_REPEAT_UNTIL_END_OF_SLIDE = -2;

struct tagPDTiming {
    uint32_t Duration;
    uint8_t TriggerType;  // 1 and 4 on click, 2 with previous, 3 after previous
    uint32_t TriggerDelayTime;
    uint32_t TriggerShape;
    int32_t RepeatCount;
    uint32_t RepeatDuration;
    int32_t Speed;  // thousandths of normal speed
    int16_t Accelerate;
    int16_t Decelerate;
    uint8_t AutoReverse;
    uint8_t SmoothStart;
    uint8_t SmoothEnd;
    uint8_t RewindAtEnd;
    uint8_t Restart;
};
typedef tagPDTiming PDTiming;

struct tagPDEffectParameters {
    uint8_t Direction;
    int16_t Amount;
    uint16_t Size;
    tagPDColor Color1;
    tagPDColor Color2;
    uint8_t Relative;
    uint32_t Font;
};

struct tagPDEffectInformation {
    uint8_t AfterEffect;
    uint8_t AnimateBackground;
    uint8_t AnimateTextInReverse;
    uint8_t BuildByLevelEffect;
    tagPDColor Dim;
    uint8_t PlaySettings;
    tagPDSoundEffect SoundEffect;
    uint8_t TextUnitEffect;  // 0 whole text, 1 letters, 2 words
    uint32_t TextUnitDelay;  // percent of Duration
};

struct tagPDTimeLine {
    uint8_t Version;
    uint32_t MainSequenceID;
    uint8_t InteractiveSequencesNum;
};

struct tagPDSequence {
    uint16_t EffectsNum;
};

struct tagPDEffect {
    uint32_t Shape;
    uint16_t Index;
    tagPDTiming Timing;
    uint16_t EffectType;
    tagPDEffectParameters EffectParameters;
    tagPDEffectInformation EffectInformation;
    uint16_t TextRangeStart;
    uint16_t TextRangeLength;
    uint16_t Paragraph;
    uint8_t Exit;
    uint16_t BehaviorsNum;
};

// Value bytes the kind stores in the document (0 for the empty kinds).
uint8_t PDVariantValueBytes(uint8_t vt);
// The stored size with the kind byte.
uint32_t sizeofPDVariant(const tagPDVariant& v);
float GetFloatFromPDVariant(const tagPDVariant& v);
int32_t GetLongFromPDVariant(const tagPDVariant& v);
uint8_t GetByteFromPDVariant(const tagPDVariant& v);
uint8_t GetBoolFromPDVariant(const tagPDVariant& v);
uint16_t GetWordFromPDVariant(const tagPDVariant& v);
bool PDVariantEqual(const tagPDVariant& a, const tagPDVariant& b);
// The kind byte and the value in its kind's width; the value bytes not
// stored read as zero. False when the body ends before the value.
bool SerializePDVariantFromArchive(tagPDVariant& v, PDBodyIn& in);
void SerializePDVariantToArchive(const tagPDVariant& v, CPDArchive& ar);


// Behaviour records.
struct tagPDAnimationBehavior {
    uint8_t Additive;
    uint8_t Accumulate;
    tagPDTiming Timing;
    uint8_t Type;
    uint32_t BehaviorEffectID;
};

struct tagPDMotionPath {
    uint16_t PointNum;
};

struct tagPDMotionEffect {
    int32_t ByX;
    int32_t ByY;
    int32_t FromX;
    int32_t FromY;
    int32_t ToX;
    int32_t ToY;
    tagPDMotionPath Path;
};

struct tagPDColorEffect {
    uint32_t ForWhat;
    uint8_t Method;
    tagPDColor By;
    tagPDColor From;
    tagPDColor To;
};

struct tagPDScaleEffect {
    int32_t ByX;
    int32_t ByY;
    int32_t FromX;
    int32_t FromY;
    int32_t ToX;
    int32_t ToY;
};

struct tagPDRotationEffect {
    int16_t By;
    int16_t From;
    int16_t To;
};

struct tagPDPropertyEffect {
    uint16_t Property;
    tagPDVariant From;
    tagPDVariant To;
    uint8_t Smooth;
    uint16_t PointsNum;
};

struct tagPDAnimationPoint {
    uint16_t Time;  // percent of the behaviour's duration
    tagPDVariant Value;
    uint32_t Formula;  // string object id; 0 none
};

struct tagPDCommandEffect {
    uint8_t Type;
    uint32_t Command;
};

struct tagPDFilterEffect {
    uint16_t Type;
    uint16_t SubType;
    uint8_t Reveal;
};

struct tagPDSetEffect {
    uint16_t Property;
    tagPDVariant To;
};

// Stored sizes of the fixed bodies.
constexpr uint32_t PD_TIMING_BODY = 34;
constexpr uint32_t PD_PARAMETERS_BODY = 16;
constexpr uint32_t PD_INFORMATION_BODY = 18;

// Field readers and writers of the bodies both layouts share. A reader
// stops at the end of its body and leaves the reader marked bad there.
namespace pdanim {
void ReadTiming(PDBodyIn& in, tagPDTiming& t);
void WriteTiming(CPDArchive& ar, const tagPDTiming& t);
void ReadParameters(PDBodyIn& in, tagPDEffectParameters& p);
void WriteParameters(CPDArchive& ar, const tagPDEffectParameters& p);
void ReadInformation(PDBodyIn& in, tagPDEffectInformation& i);
void WriteInformation(CPDArchive& ar, const tagPDEffectInformation& i);
bool TimingEqual(const tagPDTiming& a, const tagPDTiming& b);
bool ParametersEqual(const tagPDEffectParameters& a, const tagPDEffectParameters& b);
bool InformationEqual(const tagPDEffectInformation& a, const tagPDEffectInformation& b);
bool ColorEqual(const tagPDColor& a, const tagPDColor& b);
}  // namespace pdanim
