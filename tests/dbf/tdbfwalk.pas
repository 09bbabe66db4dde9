{ Walks one tag of a dBase table with Free Pascal's TDbf and prints the record number of every row it
  visits, one a line. Used by the engine's tests as another program's reader of our .mdx files.
  Usage: tdbfwalk TABLE.dbf TAGNAME
  Stops after the table's row count + 2 rows, so a tag that loops shows as too many rows. }
program tdbfwalk;
{$mode objfpc}{$H+}
uses
  SysUtils, db, dbf;
var
  t: TDbf;
  n, limit: Integer;
begin
  if ParamCount <> 2 then
  begin
    WriteLn(StdErr, 'usage: tdbfwalk TABLE.dbf TAGNAME');
    Halt(2);
  end;
  t := TDbf.Create(nil);
  try
    t.FilePathFull := ExtractFilePath(ExpandFileName(ParamStr(1)));
    t.TableName := ExtractFileName(ParamStr(1));
    t.ReadOnly := True;
    t.ShowDeleted := False;
    t.Open;
    t.IndexName := ParamStr(2);
    limit := t.ExactRecordCount + 2;
    n := 0;
    t.First;
    while (not t.EOF) and (n < limit) do
    begin
      WriteLn(t.PhysicalRecNo);
      Inc(n);
      t.Next;
    end;
    t.Close;
  finally
    t.Free;
  end;
end.
