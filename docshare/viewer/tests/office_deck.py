# A flat-XML presentation of N slides, each with its own coloured
# rectangle and title text: office_deck.py OUT.fodp N; with a third
# argument "draw" a drawing (OUT.fodg) of N pages instead.
import sys
n=int(sys.argv[2]) if len(sys.argv)>2 else 3
draw=len(sys.argv)>3 and sys.argv[3]=='draw'
kind,body=('graphics','drawing') if draw else ('presentation','presentation')
colors=['#ff0000','#00a000','#0000ff','#ffa500','#800080']
pages=[]
for i in range(n):
    pages.append(f'''<draw:page draw:name="p{i+1}" draw:master-page-name="M">
<draw:rect svg:x="{2+i}cm" svg:y="3cm" svg:width="10cm" svg:height="6cm" draw:style-name="r{i%5}"/>
<draw:frame svg:x="2cm" svg:y="12cm" svg:width="20cm" svg:height="3cm"><draw:text-box><text:p>Slide {i+1}</text:p></draw:text-box></draw:frame>
</draw:page>''')
styles=''.join(f'<style:style style:name="r{k}" style:family="graphic"><style:graphic-properties draw:fill="solid" draw:fill-color="{c}" draw:stroke="none"/></style:style>' for k,c in enumerate(colors))
doc=f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.{kind}">
<office:styles/>
<office:automatic-styles>{styles}<style:page-layout style:name="PL"><style:page-layout-properties fo:page-width="28cm" fo:page-height="21cm" style:print-orientation="landscape"/></style:page-layout></office:automatic-styles>
<office:master-styles><style:master-page style:name="M" style:page-layout-name="PL"/></office:master-styles>
<office:body><office:{body}>{''.join(pages)}</office:{body}></office:body></office:document>'''
open(sys.argv[1],'w').write(doc)
