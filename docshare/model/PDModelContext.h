// The model's own document and page behind the document and page contexts
// the layers below the model hand back: every document the model gives its
// objects, pages and tables is a CPDDocument, and its pages are the only page
// contexts it gives them. Null for null.
#pragma once

class CPDDoc;
class CPDDocument;
class CPDWbPage;
class IPDPageContext;

CPDDocument* PDModelDoc(CPDDoc* pDoc);
CPDWbPage* PDModelPage(IPDPageContext* pPage);
