/*
 * Checks the lookups that turn sense keys, additional sense codes, driver error codes and small
 * numbers into text, with most attention to the codes at the borders of the tables; texts are
 * compared letter for letter.
 */
#include "drive/sense_texts.h"

#include <gtest/gtest.h>

namespace drive {
namespace {

// The high four bits are masked off: 0xE3 is looked up as 3.
TEST(SenseTextsTest, SenseKeysUseTheLowFourBits) {
  EXPECT_EQ(SenseKeyText(0), "No Sense");
  EXPECT_EQ(SenseKeyText(9), "Vendor Unique Sense");
  EXPECT_EQ(SenseKeyText(13), "Vloume Overflow");
  EXPECT_EQ(SenseKeyText(15), "Reserved Sense");
  EXPECT_EQ(SenseKeyText(0xE3), "Medium Error");
}

// Codes without a text come in two forms: some give a reserved text, such as 0x0A and 0x1F, others
// an empty string, such as 0x23 and 0xFF.
TEST(SenseTextsTest, AdditionalSenseCodesWithTheirGaps) {
  struct Case {
    uint8_t code;
    const char* text;
  } cases[] = {
      {0x00, "No Additional Sense Information"},
      {0x09, "Track Following Error"},
      {0x0A, "Reserved"},
      {0x0B, "Reserved"},
      {0x0F, "Reserved"},
      {0x10, "ID CRC or ECC Error"},
      {0x15, "Seek Positionin Error"},
      {0x1E, "Recovered ID with Target Controllers ECC Correction"},
      {0x1F, "Reserved Additional Sense"},
      {0x20, "Invalid Command Operation Code"},
      {0x22, "Illegal Function for Device Type"},
      {0x23, ""},
      {0x24, "Illegal Field in CDB"},
      {0x2A, "Mode Select Parameters Changed"},
      {0x2B, ""},
      {0x2F, ""},
      {0x30, "Incompatible Cartridge"},
      {0x32, "No Defect Spare Location Available"},
      {0x33, ""},
      {0x3F, ""},
      {0x40, "RAM Failure"},
      {0x45, "Select/Reselect Failed"},
      {0x49, "Inappropriate/Illegal Message"},
      {0x4A, ""},
      {0xFF, ""},
  };
  for (const Case& c : cases) {
    // The code is widened to int because a uint8_t would be printed as a character.
    EXPECT_EQ(AdditionalSenseText(c.code), c.text) << "code " << int{c.code};
  }
}

// Codes in the gaps, and 0 as well, give the placeholder instead of an empty string.
TEST(SenseTextsTest, DriverErrorsAndUnknownCodes) {
  struct Case {
    uint8_t code;
    const char* text;
  } cases[] = {
      {1, "Write Protect Violation"}, {2, "Drive Not Ready or Present"},
      {7, "End Of Medium"},           {8, "Blank Check (End of Data)"},
      {12, "General Failure"},        {0x87, "End of Medium/Data in Buffer"},
      {0xFF, "Unit Not Detected"},    {0, "<UNKNOWN ERROR>"},
      {9, "<UNKNOWN ERROR>"},         {10, "<UNKNOWN ERROR>"},
      {11, "<UNKNOWN ERROR>"},        {13, "<UNKNOWN ERROR>"},
      {0x86, "<UNKNOWN ERROR>"},
  };
  for (const Case& c : cases) EXPECT_EQ(DriverErrorText(c.code), c.text) << int{c.code};
}

// Words end at sixteen; larger and negative numbers become digits. INT32_MIN is included because
// its positive value does not fit in 32 bits.
TEST(SenseTextsTest, NumberWords) {
  EXPECT_EQ(NumberWord(0), "Zero");
  EXPECT_EQ(NumberWord(1), "One");
  EXPECT_EQ(NumberWord(16), "Sixteen");
  EXPECT_EQ(NumberWord(17), "17");
  EXPECT_EQ(NumberWord(-1), "-1");
  EXPECT_EQ(NumberWord(INT32_MIN), "-2147483648");
}

}  // namespace
}  // namespace drive
