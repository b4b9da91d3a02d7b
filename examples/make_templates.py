#!/usr/bin/env python3
"""Writes the three example templates: examples/house/house.doc, examples/flat/flat.doc and
examples/object/object.doc.

Each is a Word .docx package (named .doc, as the programs derive the template's name from the
data file's), written as literal WordprocessingML with the standard library only. The output
is the same on every run, so the committed templates can be checked against it:

    python3 examples/make_templates.py            # writes the three templates
    python3 examples/make_templates.py --check    # fails if a committed template is stale
"""

import io
import os
import sys
import zipfile
from xml.sax.saxutils import escape

W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
R_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"

# A4 portrait, 2 cm margins left, 1 cm right: the text width in twentieths of a point.
TEXT_WIDTH = 10488


class Bm:
    """A bookmark in a paragraph: collapsed, or around a placeholder text."""

    def __init__(self, name, text=""):
        self.name = name
        self.text = text


class B:
    """A bold run."""

    def __init__(self, text):
        self.text = text


class Sub:
    """A subscript run."""

    def __init__(self, text):
        self.text = text


class Document:
    def __init__(self):
        self.body = []
        self.bookmark_ids = 0

    # --- runs and paragraphs -------------------------------------------------------------

    def _run(self, text, bold=False, subscript=False, size=None):
        props = ""  # in the order the schema gives
        if bold:
            props += "<w:b/><w:bCs/>"
        if size:
            props += f'<w:sz w:val="{size}"/><w:szCs w:val="{size}"/>'
        if subscript:
            props += '<w:vertAlign w:val="subscript"/>'
        rpr = f"<w:rPr>{props}</w:rPr>" if props else ""
        return f'<w:r>{rpr}<w:t xml:space="preserve">{escape(text)}</w:t></w:r>'

    def _paragraph(self, parts, align=None, bold=False, size=None, spacing_after=None, keep=False):
        ppr = ""
        if keep:
            ppr += "<w:keepNext/>"
        if spacing_after is not None:
            ppr += f'<w:spacing w:after="{spacing_after}"/>'
        if align:
            ppr += f'<w:jc w:val="{align}"/>'
        mark = ""
        if bold or size:
            mark = "<w:rPr>" + ("<w:b/><w:bCs/>" if bold else "")
            mark += (f'<w:sz w:val="{size}"/><w:szCs w:val="{size}"/>' if size else "") + "</w:rPr>"
        xml = "<w:p>" + (f"<w:pPr>{ppr}{mark}</w:pPr>" if ppr or mark else "")
        for part in parts:
            if isinstance(part, str):
                xml += self._run(part, bold=bold, size=size)
            elif isinstance(part, B):
                xml += self._run(part.text, bold=True, size=size)
            elif isinstance(part, Sub):
                xml += self._run(part.text, bold=bold, subscript=True, size=size)
            elif isinstance(part, Bm):
                bid = self.bookmark_ids
                self.bookmark_ids += 1
                xml += f'<w:bookmarkStart w:id="{bid}" w:name="{part.name}"/>'
                if part.text:
                    xml += self._run(part.text, bold=bold, size=size)
                xml += f'<w:bookmarkEnd w:id="{bid}"/>'
        return xml + "</w:p>"

    def heading(self, text, *more):
        self.body.append(self._paragraph([text, *more], bold=True, spacing_after=120, keep=True))

    def title(self, *parts):
        self.body.append(self._paragraph(list(parts), align="center", bold=True, size=28))

    def para(self, *parts, align=None):
        self.body.append(self._paragraph(list(parts), align=align))

    # --- tables ----------------------------------------------------------------------------

    def table(self, widths, header, rows, header_rows_bold=True, size=20):
        """A bordered table. widths: relative column widths; header: one or more header rows
        (lists of texts, bold); rows: body rows, each a list of cells, a cell being a text, a
        part (Bm, B) or a list of parts."""
        total = sum(widths)
        grid = [TEXT_WIDTH * w // total for w in widths]
        xml = ["<w:tbl><w:tblPr>", '<w:tblStyle w:val="TableGrid"/>',
               f'<w:tblW w:w="{TEXT_WIDTH}" w:type="dxa"/>', "<w:tblBorders>"]
        for side in ("top", "left", "bottom", "right", "insideH", "insideV"):
            xml.append(f'<w:{side} w:val="single" w:sz="4" w:space="0" w:color="000000"/>')
        xml.append('</w:tblBorders><w:tblLayout w:type="fixed"/>')
        xml.append('<w:tblCellMar><w:left w:w="57" w:type="dxa"/><w:right w:w="57" w:type="dxa"/>'
                   '</w:tblCellMar><w:tblLook w:val="04A0"/></w:tblPr><w:tblGrid>')
        xml += [f'<w:gridCol w:w="{g}"/>' for g in grid]
        xml.append("</w:tblGrid>")
        for row in header:
            xml.append(self._row(grid, row, bold=header_rows_bold, header=True, size=size))
        for row in rows:
            xml.append(self._row(grid, row, bold=False, header=False, size=size))
        xml.append("</w:tbl>")
        self.body.append("".join(xml))
        # Word keeps a paragraph between two tables; without it they would merge into one.
        self.body.append(self._paragraph([], spacing_after=0))

    def _row(self, grid, cells, bold, header, size):
        xml = "<w:tr>"
        if header:
            xml += "<w:trPr><w:tblHeader/></w:trPr>"
        col = 0
        for cell in cells:
            span = 1
            if isinstance(cell, tuple):  # (content, columns spanned)
                cell, span = cell
            width = sum(grid[col:col + span])
            col += span
            parts = cell if isinstance(cell, list) else [cell]
            tcpr = f'<w:tcW w:w="{width}" w:type="dxa"/>'
            if span > 1:
                tcpr += f'<w:gridSpan w:val="{span}"/>'
            if header:
                tcpr += '<w:shd w:val="clear" w:color="auto" w:fill="E7E6E6"/><w:vAlign w:val="center"/>'
            xml += f"<w:tc><w:tcPr>{tcpr}</w:tcPr>"
            xml += self._paragraph(parts, align="center" if header else None, bold=bold, size=size,
                                   spacing_after=0)
            xml += "</w:tc>"
        return xml + "</w:tr>"

    def numbered_table(self, caption, columns, widths=None):
        """A section's table: a caption, a header row with the column labels, and one empty row
        that the program fills (it types the first row line there and adds a row for each
        further one)."""
        self.heading(caption)
        widths = widths or [1] * len(columns)
        self.table(widths, [columns], [[""] * len(columns)])

    def label_table(self, caption, rows, widths=(5, 6)):
        """A two-column table of labels and the bookmarks that receive their values. A row is
        (number, label, value cell)."""
        if caption:
            self.heading(caption)
        header = [["№ п/п", "Наименование сведений", "Значение сведений"]]
        body = [[str(n), label, value] for n, label, value in rows]
        self.table([1, widths[0], widths[1]], header, body)

    # --- the package -----------------------------------------------------------------------

    def document_xml(self):
        sect = ('<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1134" w:right="567" '
                'w:bottom="1134" w:left="851" w:header="709" w:footer="709" w:gutter="0"/>'
                '</w:sectPr>')
        return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                f'<w:document xmlns:w="{W_NS}" xmlns:r="{R_NS}"><w:body>'
                + "".join(self.body) + sect + "</w:body></w:document>")


CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">\
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>\
<Default Extension="xml" ContentType="application/xml"/>\
<Override PartName="/word/document.xml" \
ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>\
<Override PartName="/word/styles.xml" \
ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>\
<Override PartName="/word/settings.xml" \
ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"/>\
<Override PartName="/docProps/core.xml" \
ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>\
<Override PartName="/docProps/app.xml" \
ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/>\
</Types>"""

PACKAGE_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">\
<Relationship Id="rId1" \
Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" \
Target="word/document.xml"/>\
<Relationship Id="rId2" \
Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" \
Target="docProps/core.xml"/>\
<Relationship Id="rId3" \
Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties" \
Target="docProps/app.xml"/>\
</Relationships>"""

DOCUMENT_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">\
<Relationship Id="rId1" \
Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" \
Target="styles.xml"/>\
<Relationship Id="rId2" \
Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings" \
Target="settings.xml"/>\
</Relationships>"""

STYLES = f"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:styles xmlns:w="{W_NS}">\
<w:docDefaults><w:rPrDefault><w:rPr>\
<w:rFonts w:ascii="Times New Roman" w:hAnsi="Times New Roman" w:eastAsia="Times New Roman" \
w:cs="Times New Roman"/><w:sz w:val="24"/><w:szCs w:val="24"/><w:lang w:val="ru-RU" \
w:eastAsia="ru-RU" w:bidi="ar-SA"/></w:rPr></w:rPrDefault>\
<w:pPrDefault><w:pPr><w:spacing w:after="60" w:line="240" w:lineRule="auto"/></w:pPr>\
</w:pPrDefault></w:docDefaults>\
<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/>\
</w:style>\
<w:style w:type="character" w:default="1" w:styleId="DefaultParagraphFont">\
<w:name w:val="Default Paragraph Font"/><w:uiPriority w:val="1"/><w:semiHidden/></w:style>\
<w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:name w:val="Normal Table"/>\
<w:tblPr><w:tblInd w:w="0" w:type="dxa"/><w:tblCellMar><w:top w:w="0" w:type="dxa"/>\
<w:left w:w="108" w:type="dxa"/><w:bottom w:w="0" w:type="dxa"/><w:right w:w="108" w:type="dxa"/>\
</w:tblCellMar></w:tblPr></w:style>\
<w:style w:type="table" w:styleId="TableGrid"><w:name w:val="Table Grid"/>\
<w:basedOn w:val="TableNormal"/><w:tblPr><w:tblBorders>\
<w:top w:val="single" w:sz="4" w:space="0" w:color="auto"/>\
<w:left w:val="single" w:sz="4" w:space="0" w:color="auto"/>\
<w:bottom w:val="single" w:sz="4" w:space="0" w:color="auto"/>\
<w:right w:val="single" w:sz="4" w:space="0" w:color="auto"/>\
<w:insideH w:val="single" w:sz="4" w:space="0" w:color="auto"/>\
<w:insideV w:val="single" w:sz="4" w:space="0" w:color="auto"/>\
</w:tblBorders></w:tblPr></w:style>\
</w:styles>"""

SETTINGS = f"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:settings xmlns:w="{W_NS}"><w:defaultTabStop w:val="708"/>\
<w:characterSpacingControl w:val="doNotCompress"/><w:compat>\
<w:compatSetting w:name="compatibilityMode" w:uri="http://schemas.microsoft.com/office/word" \
w:val="15"/></w:compat></w:settings>"""


def core_xml(title):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/'
            'metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/" '
            'xmlns:dcterms="http://purl.org/dc/terms/" '
            'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">'
            f"<dc:title>{escape(title)}</dc:title><dc:creator>Кадастровый инженер</dc:creator>"
            '<dcterms:created xsi:type="dcterms:W3CDTF">2024-03-01T09:00:00Z</dcterms:created>'
            "</cp:coreProperties>")


APP = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties">\
<Application>Microsoft Office Word</Application><Template>Normal.dotm</Template></Properties>"""


def package(document, title):
    """The .docx bytes: fixed entry order and timestamps, so the output never changes."""
    parts = [
        ("[Content_Types].xml", CONTENT_TYPES),
        ("_rels/.rels", PACKAGE_RELS),
        ("docProps/core.xml", core_xml(title)),
        ("docProps/app.xml", APP),
        ("word/_rels/document.xml.rels", DOCUMENT_RELS),
        ("word/document.xml", document.document_xml()),
        ("word/styles.xml", STYLES),
        ("word/settings.xml", SETTINGS),
    ]
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        for name, text in parts:
            info = zipfile.ZipInfo(name, date_time=(2024, 3, 1, 9, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            z.writestr(info, text.encode("utf-8"), compresslevel=9)
    return out.getvalue()


def engineer_rows(start):
    """The cadastral engineer's particulars, shared by the house and flat documents."""
    return [
        (start, "Фамилия, имя, отчество (последнее — при наличии) кадастрового инженера",
         Bm("KadInFIO")),
        (start + 1, "Номер в реестре кадастровых инженеров", Bm("KadInNReg")),
        (start + 2, "Страховой номер индивидуального лицевого счёта (СНИЛС)", Bm("KadInSNILS")),
        (start + 3, "Наименование саморегулируемой организации кадастровых инженеров",
         Bm("KadInSRO")),
        (start + 4, "Контактный телефон", Bm("KadInTel")),
        (start + 5, "Почтовый адрес и адрес электронной почты", Bm("KadInAdres")),
        (start + 6, "Наименование юридического лица, работником которого является кадастровый "
                    "инженер", Bm("KadInName")),
        (start + 7, "Сокращённое наименование юридического лица", Bm("KadInNameS")),
        (start + 8, "Номер и дата заключения договора на выполнение кадастровых работ", Bm("CK")),
    ]


def customer_rows():
    """The party group: a person's particulars, then an organisation's."""
    return [
        (1, "Фамилия, имя, отчество физического лица", Bm("KadUses")),
        (2, "Страховой номер индивидуального лицевого счёта (СНИЛС)", Bm("SNILS")),
        (3, "Документ, удостоверяющий личность", Bm("UsesDoc")),
        (4, "Адрес постоянного места жительства", Bm("UsesAdr")),
        (5, "Полное наименование юридического лица", Bm("Uses")),
        (6, "ИНН", Bm("UsesINN")),
        (7, "ОГРН", Bm("UsesOGRN")),
        (8, "Подпись заказчика", Bm("UsesPod")),
    ]


def house():
    d = Document()
    d.title("ТЕХНИЧЕСКИЙ ПЛАН ", Bm("Name"))
    d.para("Дата подготовки: ", Bm("Date1"), align="right")
    d.heading("Общие сведения о кадастровых работах")
    # Table 1.
    d.label_table(None, [
        (1, "Технический план подготовлен в результате выполнения кадастровых работ в связи с",
         Bm("ViewWork")),
        (2, "Создание здания, сооружения, объекта незавершённого строительства", Bm("Type1")),
        (3, "Изменение сведений об объекте недвижимости", Bm("Type2")),
        (4, "Кадастровый номер объекта недвижимости", Bm("KadNumHouse")),
    ])
    # Table 2: section 3, six columns.
    d.numbered_table("Сведения о характерных точках контура объекта недвижимости",
                     ["Обозначение характерной точки", "X, м", "Y, м",
                      "Метод определения координат", "Формула для расчёта Mt, м",
                      "Описание закрепления точки"], [3, 3, 3, 4, 4, 3])
    # Table 3: section 4, nine columns.
    d.numbered_table("Сведения о геодезической основе",
                     ["№ п/п", "Название пункта и тип знака", "Класс сети", "X, м", "Y, м",
                      "Наружный знак", "Центр знака", "Марка", "Дата обследования"],
                     [2, 5, 3, 4, 4, 3, 3, 3, 3])
    # Table 4: section 5, four columns.
    d.numbered_table("Сведения о средствах измерений",
                     ["№ п/п", "Наименование прибора (инструмента, аппаратуры)",
                      "Сведения об утверждении типа средств измерений",
                      "Реквизиты свидетельства о поверке"], [1, 5, 4, 5])
    # Table 5.
    d.label_table("Сведения о заказчике кадастровых работ", customer_rows())
    # Table 6: section 8, nine columns.
    d.numbered_table("Сведения о местоположении объекта на земельном участке",
                     ["Номер контура", "Обозначение точки", "X, м", "Y, м", "R, м",
                      "Метод определения", "Mt, м", "Нижняя отметка, м", "Верхняя отметка, м"],
                     [2, 2, 3, 3, 2, 4, 2, 3, 3])
    # Table 7.
    d.label_table("Сведения о кадастровом инженере", engineer_rows(1))
    # Table 8: the characteristics.
    chars = [
        ("Вид объекта недвижимости", "Char1"),
        ("Кадастровый номер земельного участка", "Char2"),
        ("Назначение", "Char3"), ("Наименование", "Char3_2"),
        ("Количество этажей", "Char4"), ("Количество подземных этажей", "Char5"),
        ("Материал наружных стен", "Char5_1"), ("Год ввода в эксплуатацию", "Char6"),
        ("Год завершения строительства", "Char6_1"), ("Адрес объекта", "Char6_2"),
        ("Субъект Российской Федерации", "Char6_3"), ("Муниципальное образование", "Char6_4"),
        ("Улица, номер дома", "Char7"), ("Площадь, кв. м", "Char8"),
        ("Основная характеристика", "Char8_2"), ("Степень готовности, %", "Char9"),
        ("Проектируемое назначение", "Char10"), ("Сведения о правообладателе", "Char10_2"),
        ("Кадастровый квартал", "Char11"), ("Номер кадастрового квартала", "Char12"),
        ("Вид разрешённого использования", "Char13"), ("Кадастровая стоимость, руб.", "Char13_2"),
        ("Сведения о частях", "Char14"), ("Сведения о сервитутах", "Char15"),
        ("Сведения о включении в реестр объектов культурного наследия", "Char16"),
        ("Сведения о проектной документации", "Char17"),
        ("Реквизиты разрешения на ввод в эксплуатацию", "Char18"),
        ("Наименование органа, выдавшего разрешение", "Char19_1"),
        ("Дата выдачи разрешения", "Char19_2"), ("Номер разрешения", "Char19_3"),
        ("Иные сведения", "Char20"),
    ]
    d.label_table("Характеристики объекта недвижимости",
                  [(n + 1, label, Bm(name)) for n, (label, name) in enumerate(chars)])
    # Tables 9 to 18: the rest of the form, left as the template has it.
    for caption, columns in [
        ("Сведения о выполненных измерениях и расчётах", ["Вид измерений", "Метод", "Примечание"]),
        ("Точность определения координат характерных точек", ["Обозначение точки", "Mt, м"]),
        ("Сведения о помещениях и машино-местах", ["Номер", "Назначение", "Площадь, кв. м"]),
        ("Сведения об объектах, входящих в состав", ["Кадастровый номер", "Вид объекта"]),
        ("Сведения об образуемых объектах", ["Обозначение", "Площадь, кв. м"]),
        ("Сведения о местоположении этажей", ["Номер этажа", "Отметка, м"]),
        ("Сведения об инженерных сетях", ["Вид сети", "Протяжённость, м"]),
        ("Сведения о ранее присвоенных номерах", ["Вид номера", "Номер"]),
        ("Перечень документов, использованных при подготовке", ["№ п/п", "Наименование",
                                                                "Реквизиты"]),
        ("Схема геодезических построений", ["Обозначение пункта", "Описание"]),
    ]:
        d.numbered_table(caption, columns)
    # Tables 19 to 22: the parts of the object, filled with the option flag "1".
    d.heading("Сведения о части (частях) объекта недвижимости")
    d.table([1, 1], [], [[B("Учётный номер части"), ""]])  # Table 19: the value goes in (1, 2).
    d.numbered_table("Сведения о характерных точках контура части объекта",
                     ["Обозначение точки", "X, м", "Y, м", "Метод определения координат",
                      "Mt, м"], [3, 3, 3, 5, 2])  # Table 20.
    d.numbered_table("Сведения об ограничениях", ["Вид ограничения", "Основание"])  # Table 21.
    d.numbered_table("Общие сведения о частях объекта недвижимости",
                     ["Учётный номер части", "Площадь, кв. м", "Характеристика части",
                      "Содержание ограничения"], [3, 2, 4, 5])  # Table 22.
    d.heading("Заключение кадастрового инженера")
    d.para("Площадь объекта недвижимости составляет ", Bm("Conclusion1"), " кв. м.")
    d.para("Количество этажей объекта: ", Bm("Conclusion2"), ".")
    d.para("Площадь определена с учётом требований к точности, итоговое значение: ",
           Bm("Conclusion3"), " кв. м.")
    d.para("Кадастровый инженер ", Bm("Conclusion4"))
    d.para("Член ", Bm("Conclusion5"))
    d.para("СНИЛС ", Bm("Conclusion6"))
    d.para("Технический план подготовлен: ", Bm("Date2"))
    return d


def flat():
    d = Document()
    d.title("ТЕХНИЧЕСКИЙ ПЛАН ПОМЕЩЕНИЯ")
    d.para("Дата подготовки: ", Bm("Date1"), align="right")
    d.heading("Общие сведения о кадастровых работах")
    # Table 1.
    d.label_table(None, [
        (1, "Технический план подготовлен в результате выполнения кадастровых работ в связи с",
         Bm("ViewWork")),
        (2, "Образование помещения", Bm("Type1")),
        (3, "Образование помещения в результате раздела или объединения", Bm("Type2")),
        (4, "Изменение сведений о помещении", Bm("Type3")),
        (5, "Кадастровый номер помещения", Bm("KadNumFlat")),
        (6, "Кадастровый номер исходного помещения", Bm("KadNumFlat2")),
    ])
    # Table 2: section 3, five columns.
    d.numbered_table("Перечень документов, использованных при подготовке технического плана",
                     ["№ п/п", "Наименование документа", "Реквизиты документа",
                      "Орган, выдавший документ", "Примечание"], [1, 5, 4, 4, 2])
    # Table 3: section 5, four columns.
    d.numbered_table("Сведения о средствах измерений",
                     ["№ п/п", "Наименование прибора (инструмента, аппаратуры)",
                      "Сведения об утверждении типа средств измерений",
                      "Реквизиты свидетельства о поверке"], [1, 5, 4, 5])
    # Table 4.
    d.label_table("Сведения о заказчике кадастровых работ", customer_rows())
    # Table 5.
    d.label_table("Сведения о кадастровом инженере", engineer_rows(1))
    # Table 6: the characteristics.
    chars = [
        ("Вид объекта недвижимости", "Char1"), ("Кадастровый номер здания", "Char2"),
        ("Номер помещения", "Char3_2"), ("Адрес помещения", "Char6_2"),
        ("Номер этажа", "Char6_4"), ("Назначение и вид помещения", "Char7"),
        ("Площадь помещения, кв. м", "Char7_3"), ("Вид жилого помещения", "Char5_1"),
        ("Кадастровый квартал", "Char8"), ("Номер на поэтажном плане", "Char9"),
        ("Сведения о частях помещения", "Char13"), ("Иные сведения", "Char14"),
        ("Год завершения строительства здания", "Char6"),
    ]
    d.label_table("Характеристики помещения",
                  [(n + 1, label, Bm(name)) for n, (label, name) in enumerate(chars)])
    # Table 7: section 11, four columns.
    d.numbered_table("Сведения о части (частях) помещения",
                     ["Учётный номер части", "Площадь, кв. м", "Характеристика части",
                      "Содержание ограничения"], [3, 2, 4, 5])
    d.heading("Заключение кадастрового инженера")
    d.para("Сведения о помещении уточнены по результатам обмера.", Bm("Conclusion1"))
    d.para("Кадастровый инженер ", Bm("Conclusion2"))
    d.para("Член ", Bm("Conclusion3"))
    d.para("СНИЛС ", Bm("Conclusion4"))
    d.para("Технический план подготовлен: ", Bm("Date2"))
    return d


def object_():
    d = Document()
    d.title("АКТ ОБСЛЕДОВАНИЯ")
    d.para(B("Кадастровый номер объекта недвижимости: "), Bm("KadNumber", "__:__:_______:___"))
    d.para("Дата осмотра: ", Bm("Date1", "__.__.____"), align="right")
    d.heading("Сведения о заказчике")
    d.para(Bm("KadUses", "[заказчик кадастровых работ]"))
    d.heading("Сведения о кадастровом инженере")
    d.table([5, 6], [], [
        [B("Фамилия, имя, отчество"), Bm("KadInName")],
        [B("Квалификационный аттестат"), Bm("KadInAtestat")],
        [B("Номер в реестре кадастровых инженеров"), Bm("KadInNReg")],
        [B("СНИЛС"), Bm("KadInSNILS")],
        [B("Саморегулируемая организация"), Bm("KadInSRO")],
        [B("Контактный телефон"), Bm("KadInTel")],
        [B("Почтовый адрес"), Bm("KadInAdres")],
        [B("Организация"), Bm("KadInNameS")],
    ])
    d.heading("Перечень документов, использованных при подготовке акта обследования")
    d.para(Bm("Docum", "[перечень документов]"))
    d.heading("Заключение кадастрового инженера")
    d.para(Bm("Conclusion", "[заключение]"))
    d.heading("Сведения о точности определения площади")
    # The program adds a row above the one holding Mp: cell 1 and 2 the values, cell 3 the
    # formula with Mt.
    d.table([4, 3, 5], [["Кадастровый номер", "Площадь, кв. м",
                         ["Средняя квадратическая погрешность (M", Sub("t"), "), м"]]],
            [[Bm("Mp"), "", ""]])
    d.para("Подпись кадастрового инженера ____________________")
    return d


TEMPLATES = [
    ("house/house.doc", house, "Технический план здания"),
    ("flat/flat.doc", flat, "Технический план помещения"),
    ("object/object.doc", object_, "Акт обследования"),
]


def parts_of(package):
    """The names and contents of a package's parts: what --check compares, so that another
    zlib's compressed bytes do not count as a change."""
    with zipfile.ZipFile(package) as z:
        return [(info.filename, z.read(info)) for info in z.infolist()]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    check = "--check" in sys.argv[1:]
    stale = []
    for path, make, title in TEMPLATES:
        data = package(make(), title)
        full = os.path.join(here, path)
        if check:
            if parts_of(full) != parts_of(io.BytesIO(data)):
                stale.append(path)
        else:
            with open(full, "wb") as f:
                f.write(data)
    if stale:
        sys.exit("stale templates (run examples/make_templates.py): " + ", ".join(stale))


if __name__ == "__main__":
    main()
