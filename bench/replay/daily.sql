-- One daily value as the import writes it: connection probe, day seek, write.
\set varid random(1, :varids)
\set slot random(0, 3649)
\set value random(0, 99999)
select count(id) from approvalini;
SELECT * FROM seekddatevarid(timestamp '2030-01-01' + :slot * interval '1 day', :varid);
SELECT * FROM writedtbl(timestamp '2030-01-01' + :slot * interval '1 day', :varid, :value / 1000.0,
                        (:value / 1000.0)::varchar, 'VIA_K47105', 1);
