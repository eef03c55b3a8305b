// The ternary raster operations as X function steps, the sharing host's own
// sequences. Each present row computes its truth table over pattern P,
// source S and destination D with the one temporary T; the remaining 163
// rows are empty.
#include "docshare/gdi/x11/Blit.h"

#include <X11/X.h>

namespace {

// Holds the drawing steps of each supported ternary raster operation in static arrays that
// g_RopTable points to. A step names an X function, the operand it writes, the operand it reads
// and a number; steps run in order, each on the result of the one before. The position in the
// table is the truth table of the operation: with P as 0xF0, S as 0xCC and D as 0xAA, a row's
// steps must leave D equal to its index. An edited row can be checked by hand that way.
const tagXRop XRop_Blackness[] = {{GXclear, XROP_D, XROP_D, 10}};
// The fourth number goes with the operand read: 20 for S, 10 for P, 1 when T is read or when D is
// read into T. Steps from D to D carry 10. Here 0xAA or 0xCC is 0xEE, and nor with 0xF0 leaves
// 0x01.
const tagXRop XRop_DPSoon[] = {{GXor, XROP_D, XROP_S, 20}, {GXnor, XROP_D, XROP_P, 10}};
// P and S have to be combined before D is touched, so T takes S: 0xCC nor 0xF0 is 0x03, and 0xAA
// and 0x03 leaves 0x02. Combining S or P with D first would lose the old D.
const tagXRop XRop_DPSona[] = {{GXcopy, XROP_T, XROP_S, 20}, {GXnor, XROP_T, XROP_P, 10}, {GXand, XROP_D, XROP_T, 1}};
const tagXRop XRop_PSon[] = {{GXcopy, XROP_D, XROP_S, 20}, {GXnor, XROP_D, XROP_P, 10}};
const tagXRop XRop_SDPona[] = {{GXnor, XROP_D, XROP_P, 10}, {GXand, XROP_D, XROP_S, 20}};
const tagXRop XRop_DPon[] = {{GXnor, XROP_D, XROP_P, 10}};
const tagXRop XRop_PDSxnon[] = {{GXequiv, XROP_D, XROP_S, 20}, {GXnor, XROP_D, XROP_P, 10}};
const tagXRop XRop_PDSaon[] = {{GXand, XROP_D, XROP_S, 20}, {GXnor, XROP_D, XROP_P, 10}};
// GXandInverted inverts the operand read, not the one written: 0x0F and 0xAA is 0x0A, then and
// with S gives 0x08.
const tagXRop XRop_SDPnaa[] = {{GXandInverted, XROP_D, XROP_P, 10}, {GXand, XROP_D, XROP_S, 20}};
const tagXRop XRop_PDSxon[] = {{GXxor, XROP_D, XROP_S, 20}, {GXnor, XROP_D, XROP_P, 10}};
const tagXRop XRop_DPna[] = {{GXandInverted, XROP_D, XROP_P, 10}};
// GXandReverse inverts the operand written: S and not D is 0xCC and 0x55, or 0x44; nor with P then
// gives 0x0B. Swapping it with GXandInverted would give the row of 0x0D instead.
const tagXRop XRop_PSDnaon[] = {{GXandReverse, XROP_D, XROP_S, 20}, {GXnor, XROP_D, XROP_P, 10}};
const tagXRop XRop_SPna[] = {{GXcopyInverted, XROP_D, XROP_P, 10}, {GXand, XROP_D, XROP_S, 20}};
const tagXRop XRop_PDSnaon[] = {{GXandInverted, XROP_D, XROP_S, 20}, {GXnor, XROP_D, XROP_P, 10}};
const tagXRop XRop_PDSonon[] = {{GXnor, XROP_D, XROP_S, 20}, {GXnor, XROP_D, XROP_P, 10}};
const tagXRop XRop_Pn[] = {{GXcopyInverted, XROP_D, XROP_P, 10}};
const tagXRop XRop_PDSona[] = {{GXnor, XROP_D, XROP_S, 20}, {GXand, XROP_D, XROP_P, 10}};
const tagXRop XRop_DSon[] = {{GXnor, XROP_D, XROP_S, 20}};
const tagXRop XRop_SDPxnon[] = {{GXequiv, XROP_D, XROP_P, 10}, {GXnor, XROP_D, XROP_S, 20}};
const tagXRop XRop_SDPaon[] = {{GXand, XROP_D, XROP_P, 10}, {GXnor, XROP_D, XROP_S, 20}};
const tagXRop XRop_DPSxnon[] = {{GXcopy, XROP_T, XROP_S, 20}, {GXequiv, XROP_T, XROP_P, 10}, {GXnor, XROP_D, XROP_T, 1}};
const tagXRop XRop_DPSaon[] = {{GXcopy, XROP_T, XROP_S, 20}, {GXand, XROP_T, XROP_P, 10}, {GXnor, XROP_D, XROP_T, 1}};
// One of the longest rows, with five steps. T becomes 0xCC nand 0xF0 = 0x3F, D becomes 0xAA and
// 0x3F = 0x2A, then xor with S gives 0xE6 and xor with P gives 0x16.
const tagXRop XRop_PSDPSanaxx[] = {{GXcopy, XROP_T, XROP_S, 20}, {GXnand, XROP_T, XROP_P, 10}, {GXand, XROP_D, XROP_T, 1}, {GXxor, XROP_D, XROP_S, 20}, {GXxor, XROP_D, XROP_P, 10}};
// D and T are prepared apart and then joined: D is 0xAA xor 0xCC = 0x66, T is 0xCC xor 0xF0 =
// 0x3C, their and is 0x24, and equiv with S gives 0x17.
const tagXRop XRop_SSPxDSxaxn[] = {{GXxor, XROP_D, XROP_S, 20}, {GXcopy, XROP_T, XROP_S, 20}, {GXxor, XROP_T, XROP_P, 10}, {GXand, XROP_D, XROP_T, 1}, {GXequiv, XROP_D, XROP_S, 20}};
const tagXRop XRop_SPxPDxa[] = {{GXxor, XROP_D, XROP_P, 10}, {GXcopy, XROP_T, XROP_S, 20}, {GXxor, XROP_T, XROP_P, 10}, {GXand, XROP_D, XROP_T, 1}};
const tagXRop XRop_SDPSanaxn[] = {{GXcopy, XROP_T, XROP_S, 20}, {GXnand, XROP_T, XROP_P, 10}, {GXand, XROP_D, XROP_T, 1}, {GXequiv, XROP_D, XROP_S, 20}};
const tagXRop XRop_PDSPaox[] = {{GXcopy, XROP_T, XROP_S, 20}, {GXand, XROP_T, XROP_P, 10}, {GXor, XROP_D, XROP_T, 1}, {GXxor, XROP_D, XROP_P, 10}};
const tagXRop XRop_SDPSxaxn[] = {{GXcopy, XROP_T, XROP_S, 20}, {GXxor, XROP_T, XROP_P, 10}, {GXand, XROP_D, XROP_T, 1}, {GXequiv, XROP_D, XROP_S, 20}};
const tagXRop XRop_PSDPaox[] = {{GXand, XROP_D, XROP_P, 10}, {GXor, XROP_D, XROP_S, 20}, {GXxor, XROP_D, XROP_P, 10}};
// The old D is needed twice, so the work is done in a copy: T goes 0xAA, 0x5A, 0x48 while D stays
// 0xAA, and the last step joins them to 0x1D.
const tagXRop XRop_DSPDxaxn[] = {{GXcopy, XROP_T, XROP_D, 1}, {GXxor, XROP_T, XROP_P, 10}, {GXand, XROP_T, XROP_S, 20}, {GXequiv, XROP_D, XROP_T, 1}};
const tagXRop XRop_PDSox[] = {{GXor, XROP_D, XROP_S, 20}, {GXxor, XROP_D, XROP_P, 10}};
const tagXRop XRop_PDSoan[] = {{GXor, XROP_D, XROP_S, 20}, {GXnand, XROP_D, XROP_P, 10}};
const tagXRop XRop_DPSnaa[] = {{GXandInverted, XROP_D, XROP_S, 20}, {GXand, XROP_D, XROP_P, 10}};
const tagXRop XRop_SDPxon[] = {{GXxor, XROP_D, XROP_P, 10}, {GXnor, XROP_D, XROP_S, 20}};
const tagXRop XRop_DSna[] = {{GXandInverted, XROP_D, XROP_S, 20}};
const tagXRop XRop_SPDnaon[] = {{GXandReverse, XROP_D, XROP_P, 10}, {GXnor, XROP_D, XROP_S, 20}};
const tagXRop XRop_SPxDSxa[] = {{GXxor, XROP_D, XROP_S, 20}, {GXcopy, XROP_T, XROP_S, 20}, {GXxor, XROP_T, XROP_P, 10}, {GXand, XROP_D, XROP_T, 1}};
const tagXRop XRop_PDSPanaxn[] = {{GXcopy, XROP_T, XROP_S, 20}, {GXnand, XROP_T, XROP_P, 10}, {GXand, XROP_D, XROP_T, 1}, {GXequiv, XROP_D, XROP_P, 10}};
const tagXRop XRop_SDPSaox[] = {{GXcopy, XROP_T, XROP_S, 20}, {GXand, XROP_T, XROP_P, 10}, {GXor, XROP_D, XROP_T, 1}, {GXxor, XROP_D, XROP_S, 20}};
// GXequiv is the inverse of xor: T becomes 0xC3, D or T is 0xEB, and xor with S gives 0x27.
const tagXRop XRop_SDPSxnox[] = {{GXcopy, XROP_T, XROP_S, 20}, {GXequiv, XROP_T, XROP_P, 10}, {GXor, XROP_D, XROP_T, 1}, {GXxor, XROP_D, XROP_S, 20}};
const tagXRop XRop_DPSxa[] = {{GXcopy, XROP_T, XROP_S, 20}, {GXxor, XROP_T, XROP_P, 10}, {GXand, XROP_D, XROP_T, 1}};
const tagXRop XRop_PSDPSaoxxn[] = {{GXcopy, XROP_T, XROP_S, 20}, {GXand, XROP_T, XROP_P, 10}, {GXor, XROP_D, XROP_T, 1}, {GXxor, XROP_D, XROP_S, 20}, {GXequiv, XROP_D, XROP_P, 10}};
const tagXRop XRop_DPSana[] = {{GXcopy, XROP_T, XROP_S, 20}, {GXnand, XROP_T, XROP_P, 10}, {GXand, XROP_D, XROP_T, 1}};
const tagXRop XRop_SSPxPDxaxn[] = {{GXxor, XROP_D, XROP_P, 10}, {GXcopy, XROP_T, XROP_S, 20}, {GXxor, XROP_T, XROP_P, 10}, {GXand, XROP_D, XROP_T, 1}, {GXequiv, XROP_D, XROP_S, 20}};
// No T is needed although S is read twice, since the steps write only D and leave S as it was:
// 0xEE, 0xE0, 0x2C.
const tagXRop XRop_SPDSoax[] = {{GXor, XROP_D, XROP_S, 20}, {GXand, XROP_D, XROP_P, 10}, {GXxor, XROP_D, XROP_S, 20}};
// GXorReverse inverts the operand written, so the first step gives S or not D = 0xDD; xor with P
// makes 0x2D.
const tagXRop XRop_PSDnox[] = {{GXorReverse, XROP_D, XROP_S, 20}, {GXxor, XROP_D, XROP_P, 10}};
const tagXRop XRop_PSDPxox[] = {{GXxor, XROP_D, XROP_P, 10}, {GXor, XROP_D, XROP_S, 20}, {GXxor, XROP_D, XROP_P, 10}};
const tagXRop XRop_PSDnoan[] = {{GXorReverse, XROP_D, XROP_S, 20}, {GXnand, XROP_D, XROP_P, 10}};
const tagXRop XRop_PSna[] = {{GXcopyInverted, XROP_D, XROP_S, 20}, {GXand, XROP_D, XROP_P, 10}};
const tagXRop XRop_SDPnaon[] = {{GXandInverted, XROP_D, XROP_P, 10}, {GXnor, XROP_D, XROP_S, 20}};
const tagXRop XRop_SDPSoox[] = {{GXor, XROP_D, XROP_S, 20}, {GXor, XROP_D, XROP_P, 10}, {GXxor, XROP_D, XROP_S, 20}};
const tagXRop XRop_Sn[] = {{GXcopyInverted, XROP_D, XROP_S, 20}};
const tagXRop XRop_SPDSaox[] = {{GXand, XROP_D, XROP_S, 20}, {GXor, XROP_D, XROP_P, 10}, {GXxor, XROP_D, XROP_S, 20}};
const tagXRop XRop_SPDSxnox[] = {{GXequiv, XROP_D, XROP_S, 20}, {GXor, XROP_D, XROP_P, 10}, {GXxor, XROP_D, XROP_S, 20}};
const tagXRop XRop_SDPox[] = {{GXor, XROP_D, XROP_P, 10}, {GXxor, XROP_D, XROP_S, 20}};
const tagXRop XRop_SDPoan[] = {{GXor, XROP_D, XROP_P, 10}, {GXnand, XROP_D, XROP_S, 20}};
const tagXRop XRop_PSDPoax[] = {{GXor, XROP_D, XROP_P, 10}, {GXand, XROP_D, XROP_S, 20}, {GXxor, XROP_D, XROP_P, 10}};
const tagXRop XRop_SPDnox[] = {{GXorReverse, XROP_D, XROP_P, 10}, {GXxor, XROP_D, XROP_S, 20}};
const tagXRop XRop_SPDSxox[] = {{GXxor, XROP_D, XROP_S, 20}, {GXor, XROP_D, XROP_P, 10}, {GXxor, XROP_D, XROP_S, 20}};
const tagXRop XRop_SPDnoan[] = {{GXorReverse, XROP_D, XROP_P, 10}, {GXnand, XROP_D, XROP_S, 20}};
// The first step copies over D, so the old destination has no influence: 0xCC xor 0xF0 is 0x3C.
// The same holds for the other rows that open with a copy into D.
const tagXRop XRop_PSx[] = {{GXcopy, XROP_D, XROP_S, 20}, {GXxor, XROP_D, XROP_P, 10}};
const tagXRop XRop_SPDSonox[] = {{GXnor, XROP_D, XROP_S, 20}, {GXor, XROP_D, XROP_P, 10}, {GXxor, XROP_D, XROP_S, 20}};
const tagXRop XRop_SPDSnaox[] = {{GXandInverted, XROP_D, XROP_S, 20}, {GXor, XROP_D, XROP_P, 10}, {GXxor, XROP_D, XROP_S, 20}};
const tagXRop XRop_PSan[] = {{GXcopy, XROP_D, XROP_S, 20}, {GXnand, XROP_D, XROP_P, 10}};
const tagXRop XRop_PSDnaa[] = {{GXandReverse, XROP_D, XROP_S, 20}, {GXand, XROP_D, XROP_P, 10}};
const tagXRop XRop_DPSxon[] = {{GXcopy, XROP_T, XROP_S, 20}, {GXxor, XROP_T, XROP_P, 10}, {GXnor, XROP_D, XROP_T, 1}};
// T has to take S xor D before the third step changes D. T is 0x66, D becomes 0x5A, and their and
// is 0x42; with the third step moved up, P would get into T as well.
const tagXRop XRop_SDxPDxa[] = {{GXcopy, XROP_T, XROP_S, 20}, {GXxor, XROP_T, XROP_D, 1}, {GXxor, XROP_D, XROP_P, 10}, {GXand, XROP_D, XROP_T, 1}};
const tagXRop XRop_SPDSanaxn[] = {{GXnand, XROP_D, XROP_S, 20}, {GXand, XROP_D, XROP_P, 10}, {GXequiv, XROP_D, XROP_S, 20}};
const tagXRop XRop_SDna[] = {{GXandReverse, XROP_D, XROP_S, 20}};
const tagXRop XRop_PDna[] = {{GXandReverse, XROP_D, XROP_P, 10}};
// GXinvert looks at the destination alone, so the operand read is a mere filler: 0xAA becomes
// 0x55.
const tagXRop XRop_Dn[] = {{GXinvert, XROP_D, XROP_D, 10}};
const tagXRop XRop_DPx[] = {{GXxor, XROP_D, XROP_P, 10}};
// The P named in the second step does not affect the value, as GXinvert ignores its source: 0xA0
// becomes 0x5F, the same as a single nand.
const tagXRop XRop_DPan[] = {{GXand, XROP_D, XROP_P, 10}, {GXinvert, XROP_D, XROP_P, 10}};
const tagXRop XRop_DSx[] = {{GXxor, XROP_D, XROP_S, 20}};
const tagXRop XRop_PDSxxn[] = {{GXxor, XROP_D, XROP_S, 20}, {GXequiv, XROP_D, XROP_P, 10}};
// Built like the row for 0x5F, with S in place of P: 0x88 is inverted to 0x77.
const tagXRop XRop_DSan[] = {{GXand, XROP_D, XROP_S, 20}, {GXinvert, XROP_D, XROP_S, 20}};
const tagXRop XRop_DSa[] = {{GXand, XROP_D, XROP_S, 20}};
const tagXRop XRop_DPa[] = {{GXand, XROP_D, XROP_P, 10}};
// Leaves D as it is, yet has one step. It therefore differs from an empty row, which has no
// sequence at all.
const tagXRop XRop_D[] = {{GXnoop, XROP_D, XROP_D, 10}};
// Selects by S through a double xor: where S is 1 the two xors with P cancel and D comes back,
// where S is 0 the result is P. The bytes go 0x5A, 0x48, 0xB8.
const tagXRop XRop_PSDPxax[] = {{GXxor, XROP_D, XROP_P, 10}, {GXand, XROP_D, XROP_S, 20}, {GXxor, XROP_D, XROP_P, 10}};
// T holds P where S is 0: 0x33 and 0xF0 is 0x30. The or with 0xAA then gives 0xBA.
const tagXRop XRop_DPSnao[] = {{GXcopyInverted, XROP_T, XROP_S, 20}, {GXand, XROP_T, XROP_P, 10}, {GXor, XROP_D, XROP_T, 1}};
const tagXRop XRop_DSno[] = {{GXorInverted, XROP_D, XROP_S, 20}};
const tagXRop XRop_PSa[] = {{GXcopy, XROP_D, XROP_S, 20}, {GXand, XROP_D, XROP_P, 10}};
const tagXRop XRop_S[] = {{GXcopy, XROP_D, XROP_S, 20}};
const tagXRop XRop_SDno[] = {{GXorReverse, XROP_D, XROP_S, 20}};
// The opposite choice to the row for 0xB8: P where S is 1, D where S is 0. The last xor needs the
// old D, so the masking runs in T: 0x5A, 0x48, then 0x48 xor 0xAA = 0xE2.
const tagXRop XRop_DSPDxax[] = {{GXcopy, XROP_T, XROP_D, 1}, {GXxor, XROP_T, XROP_P, 10}, {GXand, XROP_T, XROP_S, 20}, {GXxor, XROP_D, XROP_T, 1}};
const tagXRop XRop_DSo[] = {{GXor, XROP_D, XROP_S, 20}};
const tagXRop XRop_P[] = {{GXcopy, XROP_D, XROP_P, 10}};
const tagXRop XRop_PSno[] = {{GXcopyInverted, XROP_D, XROP_S, 20}, {GXor, XROP_D, XROP_P, 10}};
const tagXRop XRop_PDno[] = {{GXorReverse, XROP_D, XROP_P, 10}};
const tagXRop XRop_DPo[] = {{GXor, XROP_D, XROP_P, 10}};
// Both steps only add bits, so their order does not change the value: 0xAA or 0xF0 is 0xFA, and or
// with not S gives 0xFB.
const tagXRop XRop_DPSnoo[] = {{GXor, XROP_D, XROP_P, 10}, {GXorInverted, XROP_D, XROP_S, 20}};
// The result does not depend on an operand; D is named only to fill the field.
const tagXRop XRop_Whiteness[] = {{GXset, XROP_D, XROP_D, 10}};

}  // namespace

// Takes the step count from the array itself, so adding a step needs no second edit. It gives 1
// for XRop_Pn and 5 for XRop_PSDPSanaxx. It needs the array by name, since sizeof of a pointer
// would give a wrong count.
#define ROW(r) {r, int(sizeof(r) / sizeof(r[0]))}
// Null steps and a count of 0, so code that looks an operation up has to check for this before it
// reads a first step.
#define EMPTY {nullptr, 0}

// Entries have no index of their own: their place is their operation. Adding or removing one would
// shift the rest, so a new sequence must replace the EMPTY at its number. The comment at each
// line's end is the index of its first entry; XRop_DPSnao, third after 0xB8, is thus 0xBA. The
// pointers stay valid for the whole run, as the step arrays are static.
const tagXRopTable g_RopTable[256] = {
    ROW(XRop_Blackness), ROW(XRop_DPSoon), ROW(XRop_DPSona), ROW(XRop_PSon),  // 0x00
    ROW(XRop_SDPona), ROW(XRop_DPon), ROW(XRop_PDSxnon), ROW(XRop_PDSaon),  // 0x04
    ROW(XRop_SDPnaa), ROW(XRop_PDSxon), ROW(XRop_DPna), ROW(XRop_PSDnaon),  // 0x08
    ROW(XRop_SPna), ROW(XRop_PDSnaon), ROW(XRop_PDSonon), ROW(XRop_Pn),  // 0x0C
    ROW(XRop_PDSona), ROW(XRop_DSon), ROW(XRop_SDPxnon), ROW(XRop_SDPaon),  // 0x10
    ROW(XRop_DPSxnon), ROW(XRop_DPSaon), ROW(XRop_PSDPSanaxx), ROW(XRop_SSPxDSxaxn),  // 0x14
    ROW(XRop_SPxPDxa), ROW(XRop_SDPSanaxn), ROW(XRop_PDSPaox), ROW(XRop_SDPSxaxn),  // 0x18
    ROW(XRop_PSDPaox), ROW(XRop_DSPDxaxn), ROW(XRop_PDSox), ROW(XRop_PDSoan),  // 0x1C
    ROW(XRop_DPSnaa), ROW(XRop_SDPxon), ROW(XRop_DSna), ROW(XRop_SPDnaon),  // 0x20
    ROW(XRop_SPxDSxa), ROW(XRop_PDSPanaxn), ROW(XRop_SDPSaox), ROW(XRop_SDPSxnox),  // 0x24
    ROW(XRop_DPSxa), ROW(XRop_PSDPSaoxxn), ROW(XRop_DPSana), ROW(XRop_SSPxPDxaxn),  // 0x28
    ROW(XRop_SPDSoax), ROW(XRop_PSDnox), ROW(XRop_PSDPxox), ROW(XRop_PSDnoan),  // 0x2C
    ROW(XRop_PSna), ROW(XRop_SDPnaon), ROW(XRop_SDPSoox), ROW(XRop_Sn),  // 0x30
    ROW(XRop_SPDSaox), ROW(XRop_SPDSxnox), ROW(XRop_SDPox), ROW(XRop_SDPoan),  // 0x34
    ROW(XRop_PSDPoax), ROW(XRop_SPDnox), ROW(XRop_SPDSxox), ROW(XRop_SPDnoan),  // 0x38
    ROW(XRop_PSx), ROW(XRop_SPDSonox), ROW(XRop_SPDSnaox), ROW(XRop_PSan),  // 0x3C
    ROW(XRop_PSDnaa), ROW(XRop_DPSxon), ROW(XRop_SDxPDxa), ROW(XRop_SPDSanaxn),  // 0x40
    ROW(XRop_SDna), EMPTY, EMPTY, EMPTY,  // 0x44
    EMPTY, EMPTY, EMPTY, EMPTY,  // 0x48
    EMPTY, EMPTY, EMPTY, EMPTY,  // 0x4C
    ROW(XRop_PDna), EMPTY, EMPTY, EMPTY,  // 0x50
    EMPTY, ROW(XRop_Dn), EMPTY, EMPTY,  // 0x54
    EMPTY, EMPTY, ROW(XRop_DPx), EMPTY,  // 0x58
    EMPTY, EMPTY, EMPTY, ROW(XRop_DPan),  // 0x5C
    EMPTY, EMPTY, EMPTY, EMPTY,  // 0x60
    EMPTY, EMPTY, ROW(XRop_DSx), EMPTY,  // 0x64
    EMPTY, ROW(XRop_PDSxxn), EMPTY, EMPTY,  // 0x68
    EMPTY, EMPTY, EMPTY, EMPTY,  // 0x6C
    EMPTY, EMPTY, EMPTY, EMPTY,  // 0x70
    EMPTY, EMPTY, EMPTY, ROW(XRop_DSan),  // 0x74
    EMPTY, EMPTY, EMPTY, EMPTY,  // 0x78
    EMPTY, EMPTY, EMPTY, EMPTY,  // 0x7C
    EMPTY, EMPTY, EMPTY, EMPTY,  // 0x80
    EMPTY, EMPTY, EMPTY, EMPTY,  // 0x84
    ROW(XRop_DSa), EMPTY, EMPTY, EMPTY,  // 0x88
    EMPTY, EMPTY, EMPTY, EMPTY,  // 0x8C
    EMPTY, EMPTY, EMPTY, EMPTY,  // 0x90
    EMPTY, EMPTY, EMPTY, EMPTY,  // 0x94
    EMPTY, EMPTY, EMPTY, EMPTY,  // 0x98
    EMPTY, EMPTY, EMPTY, EMPTY,  // 0x9C
    ROW(XRop_DPa), EMPTY, EMPTY, EMPTY,  // 0xA0
    EMPTY, EMPTY, EMPTY, EMPTY,  // 0xA4
    EMPTY, EMPTY, ROW(XRop_D), EMPTY,  // 0xA8
    EMPTY, EMPTY, EMPTY, EMPTY,  // 0xAC
    EMPTY, EMPTY, EMPTY, EMPTY,  // 0xB0
    EMPTY, EMPTY, EMPTY, EMPTY,  // 0xB4
    ROW(XRop_PSDPxax), EMPTY, ROW(XRop_DPSnao), ROW(XRop_DSno),  // 0xB8
    EMPTY, EMPTY, EMPTY, EMPTY,  // 0xBC
    ROW(XRop_PSa), EMPTY, EMPTY, EMPTY,  // 0xC0
    EMPTY, EMPTY, EMPTY, EMPTY,  // 0xC4
    EMPTY, EMPTY, EMPTY, EMPTY,  // 0xC8
    ROW(XRop_S), EMPTY, EMPTY, EMPTY,  // 0xCC
    EMPTY, EMPTY, EMPTY, EMPTY,  // 0xD0
    EMPTY, EMPTY, EMPTY, EMPTY,  // 0xD4
    EMPTY, EMPTY, EMPTY, EMPTY,  // 0xD8
    EMPTY, ROW(XRop_SDno), EMPTY, EMPTY,  // 0xDC
    EMPTY, EMPTY, ROW(XRop_DSPDxax), EMPTY,  // 0xE0
    EMPTY, EMPTY, EMPTY, EMPTY,  // 0xE4
    EMPTY, EMPTY, EMPTY, EMPTY,  // 0xE8
    EMPTY, EMPTY, ROW(XRop_DSo), EMPTY,  // 0xEC
    ROW(XRop_P), EMPTY, EMPTY, ROW(XRop_PSno),  // 0xF0
    EMPTY, ROW(XRop_PDno), EMPTY, EMPTY,  // 0xF4
    EMPTY, EMPTY, ROW(XRop_DPo), ROW(XRop_DPSnoo),  // 0xF8
    EMPTY, EMPTY, EMPTY, ROW(XRop_Whiteness),  // 0xFC
};

#undef ROW
#undef EMPTY
